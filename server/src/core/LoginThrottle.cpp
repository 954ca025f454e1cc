#include "core/LoginThrottle.hpp"

namespace corvane::server {

void LoginThrottle::prune(std::deque<Clock::time_point>& failures, const Rule& rule,
                          Clock::time_point now) {
  while (!failures.empty() && now - failures.front() >= rule.window) failures.pop_front();
}

bool LoginThrottle::allowed(const std::string& key, const Rule& rule, Clock::time_point now) {
  const auto it = failures_.find(key);
  if (it == failures_.end()) return true;
  prune(it->second, rule, now);
  if (it->second.empty()) {
    failures_.erase(it);
    return true;
  }
  return it->second.size() < rule.maxFailures;
}

void LoginThrottle::recordFailure(const std::string& key, Clock::time_point now) {
  failures_[key].push_back(now);
}

void LoginThrottle::reset(const std::string& key) { failures_.erase(key); }

}  // namespace corvane::server
