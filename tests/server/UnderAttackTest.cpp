// Served clients stay served while the service is under attack: with a
// thousand connections trickling their heads a line at a time and a thousand
// more sitting idle (from many loopback addresses, so the per-address limit
// does not simply turn them away), a new client's polls are answered quickly.
// Bounded: some 2,000 connections, at most 3 windows of up to 6 s each,
// loopback only.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "RawConnection.hpp"
#include "ServiceProcess.hpp"

namespace corvane::server::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

constexpr int kSlowConnections = 1000;
constexpr int kIdleConnections = 1000;
// Attackers spread over this many addresses each, 50 connections apiece:
// under the per-address limit of 64.
constexpr int kAttackAddresses = 20;
constexpr auto kTrickleEvery = std::chrono::seconds(2);
// A window's polls go on for at least this long (so attackers send lines
// meanwhile), and at most kMeasureAtMost.
constexpr auto kMeasureAtLeast = std::chrono::milliseconds(2500);
constexpr auto kMeasureAtMost = std::chrono::seconds(6);
constexpr std::size_t kMinPolls = 200;
constexpr std::size_t kWindows = 3;
constexpr double kBoundMs = 50.0;

std::string source(int block, int index) {
    return "127.0." + std::to_string(block) + "." + std::to_string(10 + index % kAttackAddresses);
}

void raiseFileLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

std::string pollOf(std::int64_t macId) {
    return "GET /api/v1/devices/get_config.php?mac_device_id=" + std::to_string(macId) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string post(const std::string& path, const std::string& type, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A registered desktop, so each poll is a real one answered from the database.
std::int64_t registerDesktop(int port) {
    RawConnection connection(port);
    connection.send(post("/api/v1/register.php", "application/x-www-form-urlencoded",
                         "name=Ana&email=ana%40example.com&password=correct+horse"));
    const auto user = connection.readReply();
    if (!user || user->status != 200) return -1;
    const auto userId = nlohmann::json::parse(user->body).at("user").at("id").get<std::int64_t>();
    connection.send(post("/api/v1/devices/register_mac.php", "application/json",
                         R"({"user_id":)" + std::to_string(userId) + R"(,"name":"Desk"})"));
    const auto mac = connection.readReply();
    if (!mac || mac->status != 200) return -1;
    return nlohmann::json::parse(mac->body).at("mac_device_id").get<std::int64_t>();
}

// Polls on fresh connections for one measuring window.
struct Window {
    std::vector<double> latencies;  // milliseconds, sorted
    int failures = 0;

    [[nodiscard]] double p99() const {
        return latencies.empty() ? 1e9 : latencies[latencies.size() * 99 / 100];
    }
    [[nodiscard]] bool meetsTheBound() const {
        return failures == 0 && latencies.size() >= kMinPolls && p99() < kBoundMs;
    }
    [[nodiscard]] std::string describe() const {
        if (latencies.empty()) return std::to_string(failures) + " failed, none answered";
        return std::to_string(latencies.size()) + " polls, " + std::to_string(failures) +
               " failed, p50 " + std::to_string(latencies[latencies.size() / 2]) + " ms, p99 " +
               std::to_string(p99()) + " ms, max " + std::to_string(latencies.back()) + " ms";
    }
};

Window measureWindow(int port, std::int64_t macId) {
    Window window;
    const auto started = Clock::now();
    while ((window.latencies.size() < kMinPolls || Clock::now() - started < kMeasureAtLeast) &&
           Clock::now() - started < kMeasureAtMost) {
        const auto before = Clock::now();
        RawConnection client(port);
        const bool answered =
            client.connected() && client.send(pollOf(macId), Millis(1000)) && [&] {
                const auto reply = client.readReply(Millis(1000));
                return reply && reply->status == 200;
            }();
        if (!answered) {
            ++window.failures;
            continue;
        }
        window.latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    std::sort(window.latencies.begin(), window.latencies.end());
    return window;
}

TEST(UnderAttack, ANewClientsPollsAreAnsweredWithinFiftyMilliseconds) {
    raiseFileLimit();
    // Heads are given longer than the test lasts, so no attacker is cut off
    // while it runs.
    ServiceProcess service({"--db", ":memory:", "--listen", "127.0.0.1:0", "--head-timeout", "60"});
    const auto address = service.start();
    ASSERT_TRUE(address) << service.errorOutput();
    const int port = ServiceProcess::portOf(*address);
    const auto macId = registerDesktop(port);
    ASSERT_GT(macId, 0);

    std::vector<RawConnection> slow;
    std::vector<RawConnection> idle;
    slow.reserve(kSlowConnections);
    idle.reserve(kIdleConnections);
    for (int i = 0; i < kSlowConnections; ++i) {
        slow.emplace_back(port, source(1, i));
        ASSERT_TRUE(slow.back().connected()) << "slow connection " << i;
        slow.back().send(
            "GET /api/v1/devices/get_config.php?mac_device_id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    for (int i = 0; i < kIdleConnections; ++i) {
        idle.emplace_back(port, source(2, i));
        ASSERT_TRUE(idle.back().connected()) << "idle connection " << i;
    }

    // The slow clients send one more header line every two seconds.
    std::mutex mutex;
    std::condition_variable done;
    bool measuring = true;
    std::thread trickle([&] {
        std::unique_lock lock(mutex);
        for (int round = 0; !done.wait_for(lock, kTrickleEvery, [&] { return !measuring; });
             ++round) {
            for (auto& connection : slow)
                connection.send("X-Still-There: " + std::to_string(round) + "\r\n", Millis(50));
        }
    });

    // The machine is shared with other builds, which can starve every
    // process for a moment; a window that misses the bound is measured again,
    // up to kWindows times. A front end that stalls under attack misses in
    // every window.
    std::vector<Window> windows;
    while (windows.size() < kWindows && (windows.empty() || !windows.back().meetsTheBound())) {
        windows.push_back(measureWindow(port, macId));
        std::cout << "polls under attack, window " << windows.size() << ": "
                  << windows.back().describe() << "\n";
    }
    {
        std::lock_guard lock(mutex);
        measuring = false;
    }
    done.notify_one();
    trickle.join();

    // The attackers were held, not turned away: the figures mean something.
    const auto heldSlow =
        std::count_if(slow.begin(), slow.end(), [](const auto& c) { return c.quiet(); });
    const auto heldIdle =
        std::count_if(idle.begin(), idle.end(), [](const auto& c) { return c.quiet(); });
    EXPECT_EQ(heldSlow, kSlowConnections);
    EXPECT_EQ(heldIdle, kIdleConnections);

    const auto& last = windows.back();
    RecordProperty("polls", static_cast<int>(last.latencies.size()));
    RecordProperty("p99_ms", std::to_string(last.p99()));
    EXPECT_EQ(last.failures, 0);
    ASSERT_GE(last.latencies.size(), static_cast<std::size_t>(kMinPolls));
    EXPECT_LT(last.p99(), kBoundMs);
}

}  // namespace
}  // namespace corvane::server::testing
