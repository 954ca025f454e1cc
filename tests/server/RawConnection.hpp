#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::server::testing {

// One HTTP reply as read off the wire.
struct RawReply {
    int status = 0;
    std::string head;
    std::string body;
};

// A TCP connection to a loopback port that sends exactly the bytes it is
// given, for requests no well-behaved client library would send. It can
// connect from any 127.x.y.z address, so tests can play many clients. Every
// wait is bounded.
class RawConnection {
  public:
    using Millis = std::chrono::milliseconds;

    explicit RawConnection(int port, const std::string& source = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close();
        }
    }
    ~RawConnection() { close(); }
    RawConnection(RawConnection&& other) noexcept
        : fd_(other.fd_), ended_(other.ended_), pending_(std::move(other.pending_)) {
        other.fd_ = -1;
    }
    RawConnection& operator=(RawConnection&&) = delete;

    [[nodiscard]] bool connected() const { return fd_ >= 0; }

    // False when the peer stopped taking bytes (closed, reset, or not reading
    // for `limit`).
    bool send(std::string_view bytes, Millis limit = Millis(5000)) {
        const auto deadline = Clock::now() + limit;
        while (!bytes.empty()) {
            if (!waitFor(POLLOUT, deadline)) return false;
            const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent <= 0) {
                if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void shutdownWrite() { shutdown(fd_, SHUT_WR); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // One reply with a Content-Length body, or nothing when the connection
    // ended or `limit` passed first.
    std::optional<RawReply> readReply(Millis limit = Millis(5000)) {
        const auto deadline = Clock::now() + limit;
        std::size_t end = 0;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
            if (!readSome(deadline)) return std::nullopt;
        }
        RawReply reply;
        reply.head = pending_.substr(0, end + 4);
        pending_.erase(0, end + 4);
        if (reply.head.rfind("HTTP/1.", 0) != 0 || reply.head.size() < 12) return std::nullopt;
        reply.status = std::stoi(reply.head.substr(9, 3));
        const auto length = contentLength(reply.head);
        while (pending_.size() < length) {
            if (!readSome(deadline)) return std::nullopt;
        }
        reply.body = pending_.substr(0, length);
        pending_.erase(0, length);
        return reply;
    }

    // True when the peer ends the connection within `limit`; what it sends
    // before that is read and dropped.
    bool closedWithin(Millis limit) {
        const auto deadline = Clock::now() + limit;
        while (readSome(deadline)) pending_.clear();
        return fd_ < 0 || ended_;
    }

    // True when the peer has neither sent anything nor ended the connection.
    [[nodiscard]] bool quiet() const {
        pollfd p{fd_, POLLIN, 0};
        return fd_ >= 0 && poll(&p, 1, 0) == 0;
    }

  private:
    using Clock = std::chrono::steady_clock;

    bool waitFor(short events, Clock::time_point deadline) {
        while (fd_ >= 0) {
            const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
            if (left < 0) return false;
            pollfd p{fd_, events, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready > 0) return true;
            if (ready == 0 || errno != EINTR) return false;
        }
        return false;
    }

    // Appends what arrives before the deadline; false on timeout or the end.
    bool readSome(Clock::time_point deadline) {
        if (ended_ || !waitFor(POLLIN, deadline)) return false;
        char chunk[16384];
        const auto got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            ended_ = true;
            return false;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    static std::size_t contentLength(const std::string& head) {
        std::string lower(head);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const auto at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
    }

    int fd_ = -1;
    bool ended_ = false;
    std::string pending_;
};

}  // namespace corvane::server::testing
