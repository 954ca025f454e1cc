#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/KeychainContract.hpp"
#include "platform/linux/PrivateBusDaemon.hpp"
#include "platform/linux/PrivateKeyring.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/ScopedEnvironmentVariable.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// One private session bus for the whole program: GIO keeps one connection
// to the session bus per process, found through DBUS_SESSION_BUS_ADDRESS
// when first asked for. Each test starts a keyring of its own on it.
class PrivateSessionBus : public ::testing::Environment {
  public:
    void SetUp() override {
        // The private bus starts nothing on demand: a keyring the test
        // stopped stays stopped, not started again in the real home folder.
        const std::string address = bus_.start();
        ASSERT_FALSE(address.empty()) << "the private bus did not start";
        variable_.set(address);
    }
    void TearDown() override {
        // GIO would end the program when its bus goes; this one goes on purpose.
        if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(shared, FALSE);
            g_object_unref(shared);
        }
        bus_.stop();
    }

  private:
    testing::PrivateBusDaemon bus_;
    testing::ScopedEnvironmentVariable variable_{"DBUS_SESSION_BUS_ADDRESS"};
};

const auto* const privateSessionBus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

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
