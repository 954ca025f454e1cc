#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvane::server {

// Counts failed attempts per key ("account:<email>", "address:<ip>", ...)
// in a sliding window and refuses further attempts once a key has used up
// its allowance. Kept in memory: a restart forgets it, which costs an
// attacker a restart they cannot cause.
//
// The memory is bounded: keys whose failures have all expired are swept out
// every `sweepInterval`, and the table never holds more than `maxKeys` keys
// (when full, the keys whose last failure is oldest are forgotten first, so
// filling it means making that many failed attempts). Safe to use from many
// threads.
class LoginThrottle {
 public:
  using Clock = std::chrono::system_clock;

  // At most `maxFailures` failures within `window`. With a `backoff`, the
  // failures past `maxFailures` are not refused outright but spaced out: the
  // next attempt waits `backoff` after the newest failure, twice that after
  // one more, and so on up to `maxBackoff`.
  struct Rule {
    std::size_t maxFailures;
    Clock::duration window;
    Clock::duration backoff{};
    Clock::duration maxBackoff{};
  };
  struct Limits {
    std::size_t maxKeys = 100'000;
    Clock::duration sweepInterval = std::chrono::minutes(1);
  };
  // A key that is not `enforced` is charged with the attempt but cannot
  // refuse it.
  struct Key {
    std::string name;
    Rule rule;
    bool enforced = true;
  };

  LoginThrottle();
  explicit LoginThrottle(Limits limits);

  // One attempt on behalf of every key in `keys`. Refused, counting nothing,
  // when any of them has used up its allowance. Otherwise it is counted at
  // once as a failure of every key, so that attempts running side by side
  // cannot get past the limit while they are being checked; an attempt that
  // turns out to succeed is taken back with forgive() or reset().
  [[nodiscard]] bool tryAttempt(std::initializer_list<Key> keys, Clock::time_point now);
  // The attempt counted for `key` at `at` was no failure after all.
  void forgive(const std::string& key, Clock::time_point at);
  // Forgets every failure of `key`.
  void reset(const std::string& key);

  // For limits checked on every request (unknown ids): whether `key` may go
  // on, without counting anything, and a failure counted after the fact.
  [[nodiscard]] bool allows(const std::string& key, const Rule& rule, Clock::time_point now);
  void fail(const std::string& key, const Rule& rule, Clock::time_point now);
  // The failures of `key` still within its window.
  [[nodiscard]] std::size_t failures(const std::string& key, Clock::time_point now);

  // The number of keys held.
  [[nodiscard]] std::size_t size() const;

 private:
  struct History {
    std::deque<Clock::time_point> failures;  // in the order counted
    Clock::duration window{};
    Clock::time_point newest{};
  };
  static void prune(History& history, Clock::time_point now);
  static bool refuses(const History& history, const Rule& rule, Clock::time_point now);
  void maybeSweep(Clock::time_point now);
  void count(const std::string& key, const Rule& rule, Clock::time_point now);
  void sweep(Clock::time_point now);
  void makeRoom(Clock::time_point now);

  mutable std::mutex mutex_;
  Limits limits_;
  std::unordered_map<std::string, History> keys_;
  Clock::time_point lastSweep_{};
};

}  // namespace corvane::server
