// The token bucket on its own: the burst, the refill, and memory that stays
// bounded however many keys send.

#include <gtest/gtest.h>

#include "core/RateLimiter.hpp"

namespace corvane::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = RateLimiter::Clock;

const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(24 * 365 * 55);

TEST(RateLimiter, RefillsOneTokenPerIntervalUpToTheBurst) {
  RateLimiter limiter({3, 1min});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.take("a", t0)) << i;
  EXPECT_FALSE(limiter.take("a", t0));
  EXPECT_TRUE(limiter.take("b", t0));  // buckets are per key
  EXPECT_FALSE(limiter.take("a", t0 + 59s));
  EXPECT_TRUE(limiter.take("a", t0 + 60s));
  EXPECT_FALSE(limiter.take("a", t0 + 60s));
  // A long quiet spell refills to the burst, not beyond.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.take("a", t0 + 10h)) << i;
  EXPECT_FALSE(limiter.take("a", t0 + 10h));
}

TEST(RateLimiter, FullBucketsAreForgottenAndTheTableStaysBounded) {
  constexpr std::size_t kCap = 8;
  RateLimiter limiter({2, 1min}, kCap);
  for (std::size_t i = 0; i < 5 * kCap; ++i) {
    ASSERT_TRUE(limiter.take("key" + std::to_string(i), t0 + std::chrono::seconds(i)));
    ASSERT_LE(limiter.size(), kCap);
  }
  // Once every bucket has filled up again, nothing needs remembering.
  ASSERT_TRUE(limiter.take("late", t0 + 1h));
  EXPECT_EQ(limiter.size(), 1u);
}

}  // namespace
}  // namespace corvane::server::testing
