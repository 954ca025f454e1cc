#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "core/PasswordHasher.hpp"

namespace corvane::server {

// Bounds how many password hashes run at once. Each argon2id hash holds its
// whole memory cost while it runs, so a burst of registrations or logins
// would otherwise take as much memory (and as many cores) as it likes;
// callers past the limit wait here, holding no storage lock. Safe to use
// from many threads.
class HashSlots {
 public:
  // The most hashes that fit in `budgetBytes` at `cost`, at least one.
  static std::size_t fitting(PasswordHasher::Cost cost, std::size_t budgetBytes);
  static constexpr std::size_t kMemoryBudget = std::size_t{512} * 1024 * 1024;

  explicit HashSlots(std::size_t slots);

  // Holds one slot for as long as it lives.
  class Slot {
   public:
    explicit Slot(HashSlots& slots);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    HashSlots& slots_;
  };

  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::size_t inUse_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
};

}  // namespace corvane::server
