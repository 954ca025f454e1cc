// corvane-service's command line: which listen addresses count as loopback
// (plain HTTP is refused anywhere else), and the front end's limits.

#include <gtest/gtest.h>

#include "CommandLine.hpp"

namespace corvane::server::testing {
namespace {

using Millis = std::chrono::milliseconds;

struct HostCase {
    const char* name;
    const char* host;
    bool loopback;
};

class LoopbackHost : public ::testing::TestWithParam<HostCase> {};

// Checks each host two ways: `isLoopback` directly, and `parse` with that host on port 0. A
// loopback host must yield `ServiceOptions`. Any other host must yield an error string containing
// "refusing plain HTTP". Because both are asserted on the same cases, the listen check cannot
// drift from `isLoopback`.
TEST_P(LoopbackHost, IsJudgedByTheAddressItself) {
    const auto& c = GetParam();
    EXPECT_EQ(CommandLine::isLoopback(c.host), c.loopback) << c.host;
    const auto parsed =
        CommandLine::parse({"--db", ":memory:", "--listen", std::string(c.host) + ":0"});
    EXPECT_EQ(std::holds_alternative<ServiceOptions>(parsed), c.loopback);
    if (!c.loopback) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find("refusing plain HTTP"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LoopbackHost,
    ::testing::Values(HostCase{"Ipv4Loopback", "127.0.0.1", true},
                      HostCase{"AnyOf127Slash8", "127.45.6.7", true},
                      HostCase{"Ipv6Loopback", "::1", true},
                      HostCase{"MappedIpv4Loopback", "::ffff:127.0.0.1", true},
                      HostCase{"Localhost", "localhost", true},
                      HostCase{"LocalhostInCapitals", "LOCALHOST", true},
                      HostCase{"NameStartingWith127", "127.attacker.example", false},
                      HostCase{"LoopbackFollowedByAName", "127.0.0.1.attacker.example", false},
                      HostCase{"LocalhostAsASubdomain", "localhost.attacker.example", false},
                      HostCase{"AnyIpv4", "0.0.0.0", false}, HostCase{"AnyIpv6", "::", false},
                      HostCase{"PrivateAddress", "10.0.0.1", false},
                      HostCase{"MappedPrivateAddress", "::ffff:10.0.0.1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A timeout with no unit is read as seconds ("7" gives 7000 ms, "90" gives 90000 ms). An "ms"
// suffix keeps the figure in milliseconds ("250ms" gives 250 ms).
TEST(CommandLineLimits, TimeoutsAndCeilingsAreRead) {
    const auto parsed = CommandLine::parse(
        {"--db", ":memory:", "--listen", "127.0.0.1:0", "--head-timeout", "250ms", "--body-timeout",
         "7", "--idle-timeout", "90", "--max-connections", "500", "--max-connections-per-address",
         "8", "--io-threads", "3"});
    // If `parse` refuses, the streamed error string shows why before the test stops.
    ASSERT_TRUE(std::holds_alternative<ServiceOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& options = std::get<ServiceOptions>(parsed);
    EXPECT_EQ(options.limits.headTimeout, Millis(250));
    EXPECT_EQ(options.limits.bodyTimeout, Millis(7000));
    EXPECT_EQ(options.limits.idleTimeout, Millis(90000));
    EXPECT_EQ(options.limits.maxConnections, 500u);
    EXPECT_EQ(options.limits.maxConnectionsPerAddress, 8u);
    EXPECT_EQ(options.ioThreads, 3u);
}

// Each option and value pair is tried on its own after a valid base. `parse` must fail, and its
// message must contain the option's own name so the user sees which flag was wrong. The values
// cover zero, negative, fractional, an unknown unit, a bare unit, an oversized number, a word, and
// an I/O thread count of 65.
TEST(CommandLineLimits, BadValuesAreRefusedByName) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"--head-timeout", "0"},    {"--head-timeout", "-1"},
        {"--head-timeout", "1.5"},  {"--body-timeout", "10s"},
        {"--idle-timeout", "ms"},   {"--idle-timeout", "99999999999"},
        {"--max-connections", "0"}, {"--max-connections-per-address", "many"},
        {"--threads", "0"},         {"--io-threads", "65"}};
    for (const auto& [name, value] : bad) {
        // Labels any failure in this round with the pair under test.
        SCOPED_TRACE(name + " " + value);
        const auto parsed =
            CommandLine::parse({"--db", ":memory:", "--listen", "127.0.0.1:0", name, value});
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find(name), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

}  // namespace
}  // namespace corvane::server::testing
