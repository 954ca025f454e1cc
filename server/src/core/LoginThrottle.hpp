#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace corvane::server {

// Counts failed attempts per key ("account:<email>", "address:<ip>", ...)
// in a sliding window and refuses further attempts once a key has used up
// its allowance. Kept in memory: a restart forgets it, which costs an
// attacker a restart they cannot cause.
class LoginThrottle {
 public:
  using Clock = std::chrono::system_clock;

  struct Rule {
    std::size_t maxFailures;
    Clock::duration window;
  };

  // True when `key` may attempt now.
  [[nodiscard]] bool allowed(const std::string& key, const Rule& rule, Clock::time_point now);
  void recordFailure(const std::string& key, Clock::time_point now);
  void reset(const std::string& key);

 private:
  void prune(std::deque<Clock::time_point>& failures, const Rule& rule, Clock::time_point now);
  std::map<std::string, std::deque<Clock::time_point>> failures_;
};

}  // namespace corvane::server
