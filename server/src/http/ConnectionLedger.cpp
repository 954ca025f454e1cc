/*
 * Counts open connections per key under one mutex: admit checks the overall cap, then the per-key
 * cap, and returns a Ticket whose destructor calls release to undo both counts. keyOf produces the
 * key that admit, release and openFrom use.
 */
#include "http/ConnectionLedger.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace corvane::server {

std::string ConnectionLedger::keyOf(const std::string& address) {
  in6_addr v6{};
  // Text that is not an IPv6 address, such as an IPv4 address, is its own key.
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  // Zeroes the low 64 bits, so 2001:db8::1:2 and 2001:db8::9 both become "2001:db8::/64".
  std::memset(v6.s6_addr + 8, 0, 8);
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

std::optional<ConnectionLedger::Ticket> ConnectionLedger::admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (open_ >= total_) return std::nullopt;
  auto& count = byAddress_[address];
  if (count >= perAddress_) {
    // operator[] has just inserted a zero count; when perAddress_ is 0, that empty entry is
    // removed so refused addresses do not pile up in the map.
    if (count == 0) byAddress_.erase(address);
    return std::nullopt;
  }
  ++count;
  ++open_;
  return Ticket(*this, address);
}

void ConnectionLedger::release(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return;
  --open_;
  // Addresses without connections are forgotten, so the map stays as small
  // as the set of clients connected right now.
  if (--it->second == 0) byAddress_.erase(it);
}

std::size_t ConnectionLedger::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t ConnectionLedger::openFrom(const std::string& address) const {
  std::lock_guard lock(mutex_);
  const auto it = byAddress_.find(address);
  return it == byAddress_.end() ? 0 : it->second;
}

}  // namespace corvane::server
