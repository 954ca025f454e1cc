#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "support/Time.hpp"

namespace corvane {

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;     // absolute, already checked by the caller
    // The only header the application sets; none for a GET.
    std::optional<std::string> contentType;
    std::string body;
    Duration timeout = seconds(60);
};

struct HttpResponse {
    int status = 0;
    std::string body;
};

// Why an exchange produced no reply. `detail` is the library's own text, for
// the log only; user-visible wording comes from the string tables by kind.
struct HttpError {
    enum class Kind { cannotConnect, timedOut, secureConnection, replyTooLarge, other };
    Kind kind = Kind::other;
    std::string detail;
};

using HttpResult = std::variant<HttpResponse, HttpError>;

// Sends one request and hands the outcome to the main run loop: the
// completion always runs there, exactly once, never inside `send`. Several
// requests may be in flight at once.
class HttpTransport {
public:
    using Completion = std::function<void(HttpResult)>;

    // Far above any real reply of the service (a configuration is under
    // 2 KiB, a long phone list a few tens of KiB). A larger body is cut off
    // and reported as replyTooLarge.
    static constexpr std::size_t maxReplyBytes = 1024 * 1024;

    virtual ~HttpTransport() = default;
    virtual void send(HttpRequest request, Completion completion) = 0;
};

}  // namespace corvane
