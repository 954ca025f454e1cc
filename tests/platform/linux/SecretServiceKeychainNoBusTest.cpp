// Run with DBUS_SESSION_BUS_ADDRESS naming a socket nobody listens on.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/GeneratedPassword.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(SecretServiceKeychainNoBusTest, AnswersNothingAndLogsOnce) {
    VirtualRunLoop loop;
    testing::LogCapture log;
    const auto password = testing::generatedPassword();
    int answers = 0;
    bool anything = false;
    {
        SecretServiceKeychain keychain(loop);
        const Keychain::Item item{std::string(Keychain::sessionPasswordService), "alba"};
        keychain.load(item, [&](std::optional<SecretText> p) {
            ++answers;
            anything = anything || p.has_value();
        });
        keychain.save(item, password, [&](bool ok) {
            ++answers;
            anything = anything || ok;
        });
        keychain.remove(item, [&](bool ok) {
            ++answers;
            anything = anything || ok;
        });
        testing::runUntil(
            loop, [&] { return answers == 3; }, 10s);
    }
    EXPECT_EQ(answers, 3);
    EXPECT_FALSE(anything);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines().front().find("sin bus de sesión"), std::string::npos);
    EXPECT_EQ(log.lines().front().find(password.reveal()), std::string::npos);
}

}  // namespace
}  // namespace corvane
