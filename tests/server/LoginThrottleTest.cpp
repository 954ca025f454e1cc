// The login throttle on its own: attempts counted before their outcome, a
// refusal that counts nothing, and memory that stays bounded however many
// keys fail.

#include <gtest/gtest.h>

#include "core/LoginThrottle.hpp"

namespace corvane::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = LoginThrottle::Clock;

const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(24 * 365 * 55);
const LoginThrottle::Rule threeIn15Minutes{3, 15min};

TEST(LoginThrottle, AnAttemptCountsUntilForgivenAndARefusalCountsNothing) {
  LoginThrottle throttle;
  const LoginThrottle::Rule oneIn15Minutes{1, 15min};
  EXPECT_TRUE(throttle.tryAttempt({{"account:a", oneIn15Minutes}, {"address:x", threeIn15Minutes}}, t0));
  // "account:a" is used up: refused, and "address:x" is not charged for it.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(throttle.tryAttempt({{"account:a", oneIn15Minutes}, {"address:x", threeIn15Minutes}}, t0 + 1s));
  }
  EXPECT_TRUE(throttle.tryAttempt({{"address:x", threeIn15Minutes}}, t0 + 2s));
  EXPECT_TRUE(throttle.tryAttempt({{"address:x", threeIn15Minutes}}, t0 + 3s));
  EXPECT_FALSE(throttle.tryAttempt({{"address:x", threeIn15Minutes}}, t0 + 4s));

  // A succeeded attempt is taken back: one more fits.
  throttle.forgive("address:x", t0 + 3s);
  EXPECT_TRUE(throttle.tryAttempt({{"address:x", threeIn15Minutes}}, t0 + 5s));
  EXPECT_FALSE(throttle.tryAttempt({{"address:x", threeIn15Minutes}}, t0 + 6s));

  // The window slides: the first attempt expires 15 minutes after it.
  EXPECT_TRUE(throttle.tryAttempt({{"address:x", threeIn15Minutes}}, t0 + 15min));
}

TEST(LoginThrottle, PastItsAllowanceABackOffKeyWaitsTwiceAsLongAfterEachFailure) {
  LoginThrottle throttle;
  const LoginThrottle::Rule backOff{2, 24h, 1s, 8s};
  const auto attempt = [&](Clock::time_point at) { return throttle.tryAttempt({{"k", backOff}}, at); };
  ASSERT_TRUE(attempt(t0));
  ASSERT_TRUE(attempt(t0));
  // Each row: refused just before the wait is over, let in when it is.
  const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 8s};
  auto last = t0;
  for (const auto wait : waits) {
    SCOPED_TRACE(wait.count());
    EXPECT_FALSE(attempt(last + wait - 1ms));
    EXPECT_TRUE(attempt(last + wait));
    last += wait;
  }
  // A key that is not enforced is charged but never refuses.
  EXPECT_TRUE(throttle.tryAttempt({{"k", backOff, false}}, last));
  EXPECT_EQ(throttle.failures("k", last), 2u + std::size(waits) + 1);
}

TEST(LoginThrottle, KeysWhoseFailuresExpiredAreSweptWithoutBeingAskedAbout) {
  LoginThrottle throttle(LoginThrottle::Limits{1000, 1min});
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(throttle.tryAttempt({{"address:10.0.0." + std::to_string(i), threeIn15Minutes}}, t0));
  }
  ASSERT_TRUE(throttle.tryAttempt({{"account:late", threeIn15Minutes}}, t0 + 10min));
  EXPECT_EQ(throttle.size(), 101u);  // nothing has expired yet

  // None of the hundred is ever tried again; a sweep still drops them, and
  // keeps the key whose failure is still in its window.
  ASSERT_TRUE(throttle.tryAttempt({{"account:other", threeIn15Minutes}}, t0 + 16min));
  EXPECT_EQ(throttle.size(), 2u);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(throttle.tryAttempt({{"account:late", threeIn15Minutes}}, t0 + 17min));
  EXPECT_FALSE(throttle.tryAttempt({{"account:late", threeIn15Minutes}}, t0 + 17min));
}

TEST(LoginThrottle, AFullTableForgetsTheKeysThatFailedLongestAgo) {
  constexpr std::size_t kCap = 16;
  // No sweep during the test: only the cap bounds the table.
  LoginThrottle throttle(LoginThrottle::Limits{kCap, 24h});
  const LoginThrottle::Rule oneInAnHour{1, 1h};
  for (std::size_t i = 0; i < 3 * kCap; ++i) {
    ASSERT_TRUE(throttle.tryAttempt({{"key" + std::to_string(i), oneInAnHour}}, t0 + std::chrono::seconds(i)));
    ASSERT_LE(throttle.size(), kCap);
  }
  // The newest keys are still refused; the oldest were forgotten.
  EXPECT_FALSE(throttle.tryAttempt({{"key" + std::to_string(3 * kCap - 1), oneInAnHour}}, t0 + 1min));
  EXPECT_FALSE(throttle.tryAttempt({{"key" + std::to_string(3 * kCap - 2), oneInAnHour}}, t0 + 1min));
  EXPECT_TRUE(throttle.tryAttempt({{"key0", oneInAnHour}}, t0 + 1min));
  EXPECT_LE(throttle.size(), kCap);
}

}  // namespace
}  // namespace corvane::server::testing
