#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/HttpTransport.hpp"
#include "service/FormEncoding.hpp"
#include "service/JsonReply.hpp"
#include "service/ServiceEndpoint.hpp"
#include "support/Json.hpp"

namespace corvane {

// The request conventions every exchange with the service follows: one base
// URL, a 60-second time-out, one Content-Type header and nothing that
// authenticates (device requests name themselves in the body or query), and
// a reply that counts only when it is one JSON object. The HTTP status is
// never looked at.
//
// Completions run on the main run loop, exactly once, never inside the call
// that sends. When base URL and path do not form a usable URL nothing is
// sent, no completion ever runs, and the call returns false.
class ServiceClient {
public:
    using Completion = std::function<void(JsonReply)>;

    static constexpr auto timeout = std::chrono::seconds(60);
    static constexpr std::string_view formContentType = "application/x-www-form-urlencoded";
    static constexpr std::string_view jsonContentType = "application/json";

    ServiceClient(HttpTransport& transport, ServiceEndpoint endpoint);

    const std::string& baseURL() const { return endpoint_.baseURL(); }

    // Device request functions: `path` has no leading "/" and may carry its
    // own query ("devices/get_config.php?mac_device_id=3").
    bool getJSON(std::string_view path, Completion completion);
    bool postJSON(std::string_view path, const json::Value& body, Completion completion);

    // Account requests: `path` begins with "/".
    bool postForm(std::string_view path, const form::Fields& fields, Completion completion);
    bool postJSONBody(std::string_view path, const json::Value& body, Completion completion);

    // Turns what the transport delivered into a JSON object or an error.
    static JsonReply interpret(const HttpResult& result);

private:
    bool send(std::string method, std::string_view path, std::optional<std::string_view> contentType,
              std::string body, Completion completion);

    HttpTransport& transport_;
    ServiceEndpoint endpoint_;
};

}  // namespace corvane
