// The count of open connections per client and in all, without sockets.

#include <gtest/gtest.h>

#include <vector>

#include "http/ConnectionLedger.hpp"

namespace corvane::server::testing {
namespace {

TEST(ConnectionLedger, OneClientCannotTakeEverySlotAndClosedSlotsComeBack) {
    // From the assertions that follow, the first argument caps connections per client (2) and the
    // second caps them in all (3).
    ConnectionLedger ledger(2, 3);
    std::vector<std::optional<ConnectionLedger::Ticket>> held;
    for (const char* address : {"10.0.0.1", "10.0.0.1"}) held.push_back(ledger.admit(address));
    EXPECT_FALSE(ledger.admit("10.0.0.1")) << "a third from one address";
    held.push_back(ledger.admit("10.0.0.2"));
    for (const auto& ticket : held) ASSERT_TRUE(ticket);
    EXPECT_FALSE(ledger.admit("10.0.0.3")) << "a fourth in all";

    held.front().reset();
    EXPECT_EQ(ledger.openFrom("10.0.0.1"), 1u);
    EXPECT_TRUE(ledger.admit("10.0.0.3")) << "a closed connection's slot stayed taken";
    held.clear();
    EXPECT_EQ(ledger.open(), 0u);
    EXPECT_EQ(ledger.openFrom("10.0.0.1"), 0u);
}

// IPv4 clients are keyed by the whole address. IPv6 clients are keyed by their /64 prefix, so
// addresses sharing the first four groups count as one client; `::1` lands in `::/64`.
TEST(ConnectionLedger, ClientsAreCountedByIpv4AddressOrIpv6Block) {
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ConnectionLedger::keyOf(c.address), c.key);
    }
}

}  // namespace
}  // namespace corvane::server::testing
