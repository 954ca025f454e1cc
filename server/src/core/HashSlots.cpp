/*
 * Counts the hashes in progress under one mutex. A Slot increments the count when constructed,
 * waiting on the condition variable while the count is at capacity, and decrements it and wakes
 * one waiter when destroyed.
 */
#include "core/HashSlots.hpp"

#include <algorithm>

namespace corvane::server {

std::size_t HashSlots::fitting(PasswordHasher::Cost cost, std::size_t budgetBytes) {
  // Strictly under the budget: argon2id needs a little beyond its memory cost.
  return std::max<std::size_t>(1, (budgetBytes - 1) / std::max<std::size_t>(cost.memLimit, 1));
}

HashSlots::HashSlots(std::size_t slots) : capacity_(std::max<std::size_t>(slots, 1)) {}

HashSlots::Slot::Slot(HashSlots& slots) : slots_(slots) {
  std::unique_lock lock(slots_.mutex_);
  slots_.freed_.wait(lock, [this] { return slots_.inUse_ < slots_.capacity_; });
  ++slots_.inUse_;
}

HashSlots::Slot::~Slot() {
  {
    std::lock_guard lock(slots_.mutex_);
    --slots_.inUse_;
  }
  // Notifying after the lock is released lets the woken waiter take the mutex at once.
  slots_.freed_.notify_one();
}

}  // namespace corvane::server
