#include <chrono>
#include <functional>
#include <memory>

#include "platform/BluetoothCentralContract.hpp"
#include "platform/linux/BluezBluetoothCentral.hpp"
#include "platform/linux/PrivateBluez.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "proximity/RotatingCode.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::kSecret;
using testing::peer;

// The BlueZ backend against the mock on a private bus of its own, in real
// time: every wait is bounded.
class BluezWorld {
  public:
    BluezWorld() { bus_.start(); }
    ~BluezWorld() {
        central_.reset();
        bus_.stopAll();
    }

    BluetoothCentral& central() {
        if (!central_) central_ = std::make_unique<BluezBluetoothCentral>(systemBus_);
        return *central_;
    }
    PeripheralId phone() const { return "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01"; }
    PeripheralId unknownPeripheral() const { return "/org/bluez/hci0/dev_00_00_00_00_00_09"; }
    BluetoothUuid phoneService() const { return *BluetoothUuid::parse(testing::kPhoneService); }
    BluetoothUuid otherService() const { return *BluetoothUuid::parse("180D"); }
    BluetoothUuid codeCharacteristic() const {
        return *BluetoothUuid::parse("6e400003-b5a3-f393-e0a9-e50e24dcca9e");
    }
    // BlueZ reports RSSI changes only while it is discovering.
    void advertise(int rssi) {
        ASSERT_TRUE(runUntil([] {
            const auto state = peer("filter");
            return state && state->find("\"discovering\": true") != std::string::npos;
        }));
        ASSERT_TRUE(peer("rssi " + std::to_string(rssi)));
    }
    // BlueZ removes the device object of a device it has not heard for a while.
    void forget() { ASSERT_TRUE(peer("forget")); }
    bool runUntil(const std::function<bool()>& done) { return testing::runUntil(loop_, done); }
    void runAWhile() { testing::runFor(loop_, 300ms); }
    bool isCurrentCode(const Bytes& value) const {
        const auto now = std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
        return RotatingCode::matches(value, kSecret, now);
    }

  private:
    testing::LogCapture log_;  // the backend's lines stay out of the test output
    testing::PrivateBluez bus_;
    VirtualRunLoop loop_;
    DBusWorker systemBus_{loop_, DBusWorker::Bus::system};
    std::unique_ptr<BluezBluetoothCentral> central_;
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Bluez, BluetoothCentralContract, BluezWorld);
}  // namespace testing
}  // namespace corvane
