#include <functional>

#include "platform/WifiNetworkContract.hpp"
#include "platform/sim/SimWifiNetwork.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

// The scripted Wi-Fi interface, on virtual time.
class SimWorld {
  public:
    WifiNetwork& wifi() { return wifi_; }
    std::string interfaceName() const { return "wlan0"; }
    void join(const std::string& ssid) { wifi_.join(ssid); }
    void leave() { wifi_.leave(); }
    bool runUntil(const std::function<bool()>& done) {
        for (int step = 0; step < 100 && !done(); ++step) loop_.advanceSeconds(0.1);
        return done();
    }
    void runAWhile() { loop_.advanceSeconds(1); }

  private:
    VirtualRunLoop loop_;
    SimWifiNetwork wifi_{loop_};
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, WifiNetworkContract, SimWorld);
}  // namespace testing
}  // namespace corvane
