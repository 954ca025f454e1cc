/*
 * Keeps a deque of failure times per key in a hash map behind one mutex. Every public call prunes
 * expired failures of the key it touches. tryAttempt and fail also run a periodic sweep of the
 * whole table, and adding a key to a full table first sweeps and then evicts the oldest eighth.
 * tryAttempt checks every key before counting into any of them, so a refusal leaves all keys
 * untouched. forgive removes one counted time and drops the key once it has none left.
 */
#include "core/LoginThrottle.hpp"

#include <algorithm>
#include <vector>

namespace corvane::server {

LoginThrottle::LoginThrottle() : LoginThrottle(Limits{}) {}

LoginThrottle::LoginThrottle(Limits limits) : limits_(limits) {}

void LoginThrottle::prune(History& history, Clock::time_point now) {
  auto& failures = history.failures;
  while (!failures.empty() && now - failures.front() >= history.window) failures.pop_front();
}

bool LoginThrottle::refuses(const History& history, const Rule& rule, Clock::time_point now) {
  const auto size = history.failures.size();
  // Below the allowance nothing is refused; without a backoff, reaching it refuses outright.
  if (size < rule.maxFailures) return false;
  if (rule.backoff == Clock::duration::zero()) return true;
  // Example: maxFailures 5, backoff 1 s, 7 failures: doublings 2, so the wait is 4 s after the
  // newest failure, capped at maxBackoff. Capping the doublings at 30 keeps the shift within
  // range.
  const auto doublings = std::min<std::size_t>(size - rule.maxFailures, 30);
  const auto wait = std::min<Clock::duration>(rule.backoff * (std::int64_t{1} << doublings), rule.maxBackoff);
  return now < history.newest + wait;
}

void LoginThrottle::maybeSweep(Clock::time_point now) {
  // lastSweep_ starts at the clock's epoch, so the first call always sweeps.
  if (now - lastSweep_ >= limits_.sweepInterval) {
    sweep(now);
    lastSweep_ = now;
  }
}

void LoginThrottle::count(const std::string& key, const Rule& rule, Clock::time_point now) {
  auto it = keys_.find(key);
  if (it == keys_.end()) {
    // Only a new key can grow the table, so room is made only here.
    if (keys_.size() >= limits_.maxKeys) makeRoom(now);
    it = keys_.emplace(key, History{}).first;
  }
  auto& history = it->second;
  // The window is stored with the key because prune and sweep get no rule and must know how long
  // failures live.
  history.window = rule.window;
  history.failures.push_back(now);
  // newest takes the maximum rather than the last time pushed, so backoff and eviction use the
  // latest failure even if `now` goes backwards.
  history.newest = std::max(history.newest, now);
}

bool LoginThrottle::tryAttempt(std::initializer_list<Key> keys, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  maybeSweep(now);
  for (const auto& key : keys) {
    const auto it = keys_.find(key.name);
    // A key with no history cannot refuse; the counting loop below creates it.
    if (it == keys_.end()) continue;
    it->second.window = key.rule.window;
    prune(it->second, now);
    if (key.enforced && refuses(it->second, key.rule, now)) return false;
  }
  // Counting starts only after every key has passed, and all of it happens under the same lock, so
  // concurrent attempts see each other's charges.
  for (const auto& key : keys) count(key.name, key.rule, now);
  return true;
}

bool LoginThrottle::allows(const std::string& key, const Rule& rule, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = keys_.find(key);
  if (it == keys_.end()) return true;
  prune(it->second, now);
  return !refuses(it->second, rule, now);
}

void LoginThrottle::fail(const std::string& key, const Rule& rule, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  maybeSweep(now);
  count(key, rule, now);
}

std::size_t LoginThrottle::failures(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = keys_.find(key);
  if (it == keys_.end()) return 0;
  prune(it->second, now);
  return it->second.failures.size();
}

void LoginThrottle::forgive(const std::string& key, Clock::time_point at) {
  std::lock_guard lock(mutex_);
  const auto it = keys_.find(key);
  if (it == keys_.end()) return;
  auto& failures = it->second.failures;
  // Searches from the newest end and erases one matching time; std::next(found).base() converts
  // the reverse iterator to the element it points at.
  const auto found = std::find(failures.rbegin(), failures.rend(), at);
  if (found != failures.rend()) failures.erase(std::next(found).base());
  // An emptied key is dropped at once rather than at the next sweep.
  if (failures.empty()) keys_.erase(it);
}

void LoginThrottle::reset(const std::string& key) {
  std::lock_guard lock(mutex_);
  keys_.erase(key);
}

std::size_t LoginThrottle::size() const {
  std::lock_guard lock(mutex_);
  return keys_.size();
}

void LoginThrottle::sweep(Clock::time_point now) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    prune(it->second, now);
    // erase returns the following iterator, so the loop stays valid while removing entries.
    it = it->second.failures.empty() ? keys_.erase(it) : std::next(it);
  }
}

void LoginThrottle::makeRoom(Clock::time_point now) {
  sweep(now);
  if (keys_.size() < limits_.maxKeys) return;
  // Still full of live keys: forget the eighth (at least one) whose last
  // failure is oldest, so that the next few new keys do not each pay for a
  // pass over the whole table.
  std::vector<std::pair<Clock::time_point, const std::string*>> byAge;
  byAge.reserve(keys_.size());
  for (const auto& [name, history] : keys_) byAge.emplace_back(history.newest, &name);
  // Example: with maxKeys 100000, a full table loses 12500 keys.
  const auto count = std::max<std::size_t>(1, keys_.size() / 8);
  // nth_element moves the `count` entries with the oldest newest-failure time to the front. Their
  // names are copied before erasing because the pointers refer to the map's own keys.
  std::nth_element(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(count - 1), byAge.end());
  std::vector<std::string> doomed;
  doomed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) doomed.push_back(*byAge[i].second);
  for (const auto& name : doomed) keys_.erase(name);
}

}  // namespace corvane::server
