#include <chrono>
#include <functional>
#include <memory>

#include "platform/WifiNetworkContract.hpp"
#include "platform/linux/NetworkManagerWifiNetwork.hpp"
#include "platform/linux/PrivateNetworkManager.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/RecordingLauncher.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::networkManagerPeer;

// The NetworkManager backend against the mock on a private bus of its own,
// in real time: every wait is bounded. The backend is there before the
// network changes, so it learns each change from NetworkManager's signals.
class NetworkManagerWorld {
  public:
    NetworkManagerWorld() {
        bus_.startBus();
        bus_.startNetworkManager();
        wifi_ = std::make_unique<NetworkManagerWifiNetwork>(systemBus_, DesktopEnvironment{},
                                                            launcher_);
        runUntil([&] { return wifi_->status().interfaceName.has_value(); });
    }
    ~NetworkManagerWorld() {
        wifi_.reset();
        bus_.stopNetworkManager();
    }

    WifiNetwork& wifi() { return *wifi_; }
    std::string interfaceName() const { return "wlan0"; }
    void join(const std::string& ssid) { ASSERT_TRUE(networkManagerPeer({"join", ssid})); }
    void leave() { ASSERT_TRUE(networkManagerPeer({"leave"})); }
    bool runUntil(const std::function<bool()>& done) { return testing::runUntil(loop_, done); }
    void runAWhile() { testing::runFor(loop_, 300ms); }

  private:
    testing::LogCapture log_;  // the backend's lines stay out of the test output
    testing::PrivateNetworkManager bus_;
    VirtualRunLoop loop_;
    DBusWorker systemBus_{loop_, DBusWorker::Bus::system};
    testing::RecordingLauncher launcher_;
    std::unique_ptr<NetworkManagerWifiNetwork> wifi_;
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(NetworkManager, WifiNetworkContract, NetworkManagerWorld);
}  // namespace testing
}  // namespace corvane
