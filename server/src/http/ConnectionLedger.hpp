#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace corvane::server {

// Counts open connections per client address and in all, so that one
// address cannot take every slot. A connection holds a Ticket for as long as
// it is open; dropping the ticket gives the slot back. Thread-safe.
class ConnectionLedger {
 public:
  class Ticket {
   public:
    Ticket(ConnectionLedger& ledger, std::string address) : ledger_(&ledger), address_(std::move(address)) {}
    Ticket(Ticket&& other) noexcept : ledger_(other.ledger_), address_(std::move(other.address_)) {
      other.ledger_ = nullptr;
    }
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    ~Ticket() {
      if (ledger_) ledger_->release(address_);
    }
    [[nodiscard]] const std::string& address() const { return address_; }

   private:
    ConnectionLedger* ledger_;
    std::string address_;
  };

  ConnectionLedger(std::size_t perAddress, std::size_t total) : perAddress_(perAddress), total_(total) {}

  // A ticket, or nothing when the address or the whole service is full.
  // `address` is a key from keyOf().
  std::optional<Ticket> admit(const std::string& address);
  // What a client is counted by: its IPv4 address, or for IPv6 its /64 (the
  // smallest block a site is given), so one host cannot get round the limit
  // by using address after address of its own block.
  static std::string keyOf(const std::string& address);
  [[nodiscard]] std::size_t open() const;
  [[nodiscard]] std::size_t openFrom(const std::string& address) const;

 private:
  void release(const std::string& address);

  const std::size_t perAddress_;
  const std::size_t total_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, std::size_t> byAddress_;
};

}  // namespace corvane::server
