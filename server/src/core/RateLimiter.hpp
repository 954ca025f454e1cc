#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvane::server {

// A token bucket per key: up to `burst` events at once, then one every
// `interval`. Kept in memory and bounded like the login throttle: a key
// whose bucket has filled up again carries no information and is dropped at
// the next sweep, and the table never holds more than `maxKeys` keys (when
// full, the bucket idle longest goes). Safe to use from many threads.
class RateLimiter {
 public:
  using Clock = std::chrono::system_clock;

  struct Rule {
    std::size_t burst;
    Clock::duration interval;
  };

  explicit RateLimiter(Rule rule, std::size_t maxKeys = 100'000);

  // Takes one token from `key`'s bucket; false (taking nothing) when empty.
  [[nodiscard]] bool take(const std::string& key, Clock::time_point now);

  [[nodiscard]] std::size_t size() const;

 private:
  // Tokens are counted in units of `interval`: a bucket is full when
  // `full` is not after now, and holds (now - full + burst * interval) /
  // interval tokens otherwise.
  struct Bucket {
    Clock::time_point full;
  };
  void sweep(Clock::time_point now);

  Rule rule_;
  std::size_t maxKeys_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point lastSweep_{};
};

}  // namespace corvane::server
