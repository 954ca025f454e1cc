#include "core/RateLimiter.hpp"

#include <algorithm>

namespace corvane::server {

RateLimiter::RateLimiter(Rule rule, std::size_t maxKeys) : rule_(rule), maxKeys_(maxKeys) {}

bool RateLimiter::take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto depth = rule_.interval * static_cast<std::int64_t>(rule_.burst);
  if (now - lastSweep_ >= depth) {
    sweep(now);
    lastSweep_ = now;
  }
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) {
      sweep(now);
      if (buckets_.size() >= maxKeys_) {
        buckets_.erase(std::min_element(buckets_.begin(), buckets_.end(),
                                        [](const auto& a, const auto& b) { return a.second.full < b.second.full; }));
      }
    }
    it = buckets_.emplace(key, Bucket{now}).first;
  }
  // Taking a token pushes the moment the bucket is full again one interval
  // later; an empty bucket is one whose full moment lies `depth` ahead.
  auto& full = it->second.full;
  const auto from = std::max(full, now);
  if (from + rule_.interval > now + depth) return false;
  full = from + rule_.interval;
  return true;
}

std::size_t RateLimiter::size() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

void RateLimiter::sweep(Clock::time_point now) {
  std::erase_if(buckets_, [now](const auto& entry) { return entry.second.full <= now; });
}

}  // namespace corvane::server
