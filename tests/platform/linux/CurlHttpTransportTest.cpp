// The libcurl transport against small local servers on loopback that
// misbehave on purpose.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/CurlHttpTransport.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// A local server that records what arrives and answers as told.
class LocalServer {
  public:
    explicit LocalServer(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port of this test's own: `silent` listens but never accepts,
// so a connection opens and no reply ever comes; otherwise it is only bound,
// and once closed nothing listens there. The descriptor goes with the object
// whatever the test does.
class LoopbackPort {
  public:
    enum class Mode { boundOnly, silent };

    explicit LoopbackPort(Mode mode) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool ready =
            fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            (mode == Mode::boundOnly || ::listen(fd_, 4) == 0) &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (ready) url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~LoopbackPort() { close(); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    // Empty when the port could not be set up.
    const std::string& url() const { return url_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    std::string url_;
};

class CurlHttpTransportTest : public ::testing::Test {
  protected:
    // Sends `request` and waits (in real time, bounded) for its result.
    std::optional<HttpResult> exchange(HttpRequest request) {
        std::optional<HttpResult> result;
        transport.send(std::move(request), [&](HttpResult r) { result = std::move(r); });
        settle(result);
        return result;
    }
    template <typename T>
    void settle(const std::optional<T>& slot) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!slot && std::chrono::steady_clock::now() < deadline) {
            loop.waitForPosted(std::chrono::milliseconds(500));
        }
    }
    static HttpRequest get(const std::string& url, Duration timeout = seconds(60)) {
        return HttpRequest{"GET", url, std::nullopt, {}, timeout};
    }

    VirtualRunLoop loop;
    CurlHttpTransport transport{loop};
};

TEST_F(CurlHttpTransportTest, SendsOneContentTypeAndNothingThatAuthenticates) {
    std::mutex mutex;
    httplib::Headers seen;
    LocalServer server([&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seen = request.headers;
        response.set_content(R"({"ok":true})", "application/json");
    });
    const auto result =
        exchange(HttpRequest{"POST", server.base() + "/devices/update_config.php",
                             "application/json", R"({"mac_device_id":1})", seconds(60)});
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(*result));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.count("Content-Type"), 1u);
    EXPECT_EQ(seen.find("Content-Type")->second, "application/json");
    for (const char* absent : {"Authorization", "Cookie", "Expect", "Accept"}) {
        EXPECT_EQ(seen.count(absent), 0u) << absent;
    }
}

TEST_F(CurlHttpTransportTest, AFarTooLargeReplyIsCutOffAsAnError) {
    const std::string huge(HttpTransport::maxReplyBytes + 1, ' ');
    LocalServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}" + huge, "application/json");
    });
    const auto result = exchange(get(server.base() + "/big"));
    ASSERT_TRUE(result);
    const auto* error = std::get_if<HttpError>(&*result);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HttpError::Kind::replyTooLarge);
}

TEST_F(CurlHttpTransportTest, NoListenerAndNoAnswerAreTransportErrors) {
    LoopbackPort closed(LoopbackPort::Mode::boundOnly);
    LoopbackPort mute(LoopbackPort::Mode::silent);
    ASSERT_FALSE(closed.url().empty());
    ASSERT_FALSE(mute.url().empty());
    closed.close();  // a port that was just free: nothing listens there

    const auto refused = exchange(get(closed.url() + "/x"));
    ASSERT_TRUE(refused);
    ASSERT_TRUE(std::holds_alternative<HttpError>(*refused));
    EXPECT_EQ(std::get<HttpError>(*refused).kind, HttpError::Kind::cannotConnect);

    const auto timedOut = exchange(get(mute.url() + "/x", seconds(0.3)));
    ASSERT_TRUE(timedOut);
    ASSERT_TRUE(std::holds_alternative<HttpError>(*timedOut));
    EXPECT_EQ(std::get<HttpError>(*timedOut).kind, HttpError::Kind::timedOut);
}

TEST_F(CurlHttpTransportTest, OverlappingRequestsDoNotWaitForEachOther) {
    LocalServer server([](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.path == "/fast" ? "fast" : "slow", "text/plain");
    });
    LoopbackPort mute(LoopbackPort::Mode::silent);
    ASSERT_FALSE(mute.url().empty());
    std::vector<std::string> order;
    transport.send(get(mute.url() + "/slow", seconds(2)),
                   [&](HttpResult) { order.push_back("stalled"); });
    std::optional<HttpResult> fast;
    transport.send(get(server.base() + "/fast"), [&](HttpResult r) {
        order.push_back("fast");
        fast = std::move(r);
    });
    settle(fast);
    ASSERT_TRUE(fast);
    EXPECT_EQ(order.front(), "fast");
}

}  // namespace
}  // namespace corvane
