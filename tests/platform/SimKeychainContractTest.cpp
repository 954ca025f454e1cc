#include <functional>
#include <memory>

#include "platform/KeychainContract.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

class SimKeychainWorld {
  public:
    Keychain& keychain() {
        if (!keychain_) keychain_ = std::make_unique<SimKeychain>(loop_);
        return *keychain_;
    }
    void destroyKeychain() { keychain_.reset(); }
    bool runUntil(const std::function<bool()>& done) {
        loop_.runUntilIdle();
        return done();
    }
    void runAWhile() { loop_.runUntilIdle(); }
    void lockCollection() { sim().locked = true; }
    void removeService() { sim().available = false; }

  private:
    SimKeychain& sim() { return static_cast<SimKeychain&>(keychain()); }

    VirtualRunLoop loop_;
    std::unique_ptr<SimKeychain> keychain_;
};

// The script's one-shot failure: one call fails, the next one works again.
TEST(SimKeychainTest, FailNextCallFailsOnlyOnce) {
    VirtualRunLoop loop;
    SimKeychain keychain(loop);
    testing::LogCapture log;
    const Keychain::Item item{std::string(Keychain::sessionPasswordService), "alba"};
    keychain.failNextCall = true;
    std::vector<bool> results;
    keychain.save(item, SecretText("x"), [&](bool ok) { results.push_back(ok); });
    keychain.save(item, SecretText("x"), [&](bool ok) { results.push_back(ok); });
    loop.runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, KeychainContract, SimKeychainWorld);
}  // namespace testing
}  // namespace corvane
