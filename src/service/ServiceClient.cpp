/*
 * Builds every request to the service the same way and reduces every reply to a JSON object or a
 * ServiceError. The four public calls differ only in method, Content-Type and whether a "/" goes
 * before the path. All of them go through send, which asks the endpoint for the full URL and fills
 * an HttpRequest with the 60-second time-out. It then hands the transport a callback that runs the
 * result through interpret.
 */
#include "service/ServiceClient.hpp"

namespace corvane {

ServiceClient::ServiceClient(HttpTransport& transport, ServiceEndpoint endpoint)
    : transport_(transport), endpoint_(std::move(endpoint)) {}

bool ServiceClient::getJSON(std::string_view path, Completion completion) {
    // Device paths come without the leading slash: "devices/get_config.php" becomes
    // "/devices/get_config.php" before the base is put in front.
    return send("GET", "/" + std::string(path), std::nullopt, {}, std::move(completion));
}

bool ServiceClient::postJSON(std::string_view path, const json::Value& body, Completion completion) {
    return postJSONBody("/" + std::string(path), body, std::move(completion));
}

bool ServiceClient::postForm(std::string_view path, const form::Fields& fields,
                             Completion completion) {
    return send("POST", path, formContentType, form::encode(fields), std::move(completion));
}

bool ServiceClient::postJSONBody(std::string_view path, const json::Value& body,
                                 Completion completion) {
    // A string that is not UTF-8 cannot be serialised: the request then goes
    // out with no body rather than with half of one.
    std::string text;
    try {
        text = body.dump();
    } catch (const json::Value::type_error&) {
        text.clear();
    }
    return send("POST", path, jsonContentType, std::move(text), std::move(completion));
}

bool ServiceClient::send(std::string method, std::string_view path,
                         std::optional<std::string_view> contentType, std::string body,
                         Completion completion) {
    auto url = endpoint_.urlFor(path);
    // An unusable base, or a path with characters a URL may not carry, stops here, and the
    // completion is dropped without running.
    if (!url) return false;
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(*url);
    if (contentType) request.contentType = std::string(*contentType);
    request.body = std::move(body);
    request.timeout = timeout;
    transport_.send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        completion(interpret(result));
    });
    return true;
}

JsonReply ServiceClient::interpret(const HttpResult& result) {
    if (const auto* error = std::get_if<HttpError>(&result)) {
        return JsonReply(ServiceError::transport(*error));
    }
    const auto& response = std::get<HttpResponse>(result);
    // Every transport caps replies; this holds the line for any that does not.
    if (response.body.size() > HttpTransport::maxReplyBytes) {
        return JsonReply(ServiceError::transport(
            HttpError{HttpError::Kind::replyTooLarge, "reply larger than the limit"}));
    }
    if (auto object = json::parseObject(response.body)) return JsonReply(std::move(*object));
    // Any body that parseObject does not turn into an object becomes the invalid-reply error with
    // code -1.
    return JsonReply(ServiceError::invalidReply());
}

}  // namespace corvane
