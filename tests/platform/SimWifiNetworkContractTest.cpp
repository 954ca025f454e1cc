#include <functional>

#include "platform/SimContractTime.hpp"
#include "platform/WifiNetworkContract.hpp"
#include "platform/sim/SimWifiNetwork.hpp"

namespace corvane {
namespace {

// The scripted Wi-Fi interface, on virtual time.
class SimWorld : public testing::SimContractTime {
  public:
    WifiNetwork& wifi() { return wifi_; }
    std::string interfaceName() const { return "wlan0"; }
    void join(const std::string& ssid) { wifi_.join(ssid); }
    void leave() { wifi_.leave(); }

  private:
    SimWifiNetwork wifi_{loop_};
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, WifiNetworkContract, SimWorld);
}  // namespace testing
}  // namespace corvane
