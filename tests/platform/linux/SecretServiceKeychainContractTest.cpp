#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/KeychainContract.hpp"
#include "platform/linux/PrivateKeyring.hpp"
#include "platform/linux/PrivateSessionBus.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;

const auto* const privateSessionBus =
    ::testing::AddGlobalTestEnvironment(new testing::PrivateSessionBus);

// The Secret Service backend against a gnome-keyring-daemon of its own, in
// real time: every wait is bounded.
class SecretServiceWorld {
  public:
    SecretServiceWorld() {
        EXPECT_TRUE(keyring_.start(std::getenv("DBUS_SESSION_BUS_ADDRESS")))
            << "gnome-keyring-daemon did not come up";
    }
    ~SecretServiceWorld() {
        keychain_.reset();
        keyring_.stop();
    }

    Keychain& keychain() {
        if (!keychain_) keychain_ = std::make_unique<SecretServiceKeychain>(loop_);
        return *keychain_;
    }
    void destroyKeychain() { keychain_.reset(); }
    bool runUntil(const std::function<bool()>& done) { return testing::runUntil(loop_, done, 10s); }
    void runAWhile() { testing::runFor(loop_, 300ms); }
    void lockCollection() { ASSERT_TRUE(keyring_.lockDefaultCollection()); }
    void removeService() { keyring_.stop(); }

  private:
    VirtualRunLoop loop_;
    testing::PrivateKeyring keyring_;
    std::unique_ptr<SecretServiceKeychain> keychain_;
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(SecretService, KeychainContract, SecretServiceWorld);
}  // namespace testing
}  // namespace corvane
