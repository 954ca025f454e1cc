#include <functional>

#include "platform/BluetoothCentralContract.hpp"
#include "platform/SimContractTime.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"

namespace corvane {
namespace {

// The simulated central with one honest phone, on virtual time.
class SimWorld : public testing::SimContractTime {
  public:
    BluetoothCentral& central() { return central_; }
    PeripheralId phone() const { return phone_.id(); }
    PeripheralId unknownPeripheral() const { return "nobody"; }
    BluetoothUuid phoneService() const { return phone_.serviceUUID(); }
    BluetoothUuid otherService() const { return *BluetoothUuid::parse("180D"); }
    BluetoothUuid codeCharacteristic() const { return phone_.codeCharacteristic(); }
    void advertise(int rssi) { phone_.advertise(rssi); }
    void forget() { central_.forget(phone_.id()); }
    bool isCurrentCode(const Bytes& value) const { return value == phone_.codeAt(0); }

  private:
    SimBluetoothCentral central_{loop_};
    SimPhone phone_{central_,
                    loop_,
                    loop_,
                    "phone",
                    *BluetoothUuid::parse("6e400001-b5a3-f393-e0a9-e50e24dcca9e"),
                    "00112233445566778899aabbccddeeff"};
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BluetoothCentralContract, SimWorld);
}  // namespace testing
}  // namespace corvane
