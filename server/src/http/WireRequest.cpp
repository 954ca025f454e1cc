/*
 * Checks and translates HTTP messages at the edge of the router. checkHead and bodyLimit work on a
 * parsed head before any body is read. toRouter turns the complete message into a Request, and
 * toWire serializes a Response. error builds the front end's own replies in the same JSON shape.
 */
#include "http/WireRequest.hpp"

#include <boost/beast/http/status.hpp>
#include <nlohmann/json.hpp>

namespace corvane::server {

namespace http = boost::beast::http;

Response WireRequest::error(int status, const std::string& code, const std::string& message) {
  return Response::json(status, {{"status", "error"}, {"error", code}, {"message", message}});
}

// Every field is counted, but a repeated or comma-listed Content-Length is refused first with 400.
// Only after that is the count compared with maxHeaderFields, which gives 431.
std::optional<Response> WireRequest::checkHead(const Head& head, const FrontEndLimits& limits) {
  std::size_t fields = 0;
  std::size_t lengths = 0;
  for (const auto& field : head) {
    ++fields;
    if (field.name() != http::field::content_length) continue;
    // One plain number only: a list ("5, 5") or a second header means two
    // parties on the path may frame the body differently.
    if (++lengths > 1 || field.value().find(',') != boost::beast::string_view::npos) {
      return error(400, "bad_request", "the request has more than one Content-Length");
    }
  }
  if (fields > limits.maxHeaderFields) return error(431, "headers_too_large", "the request has too many header fields");
  return std::nullopt;
}

std::size_t WireRequest::bodyLimit(const Head& head, const FrontEndLimits& limits) {
  const auto type = head[http::field::content_type];
  // The prefix test ignores case, so "Multipart/form-data; boundary=x" gets maxUploadBodyBytes.
  // "application/json", or a missing Content-Type (read as an empty value), gets maxBodyBytes.
  const bool upload = type.size() >= 10 && boost::beast::iequals(type.substr(0, 10), "multipart/");
  return upload ? limits.maxUploadBodyBytes : limits.maxBodyBytes;
}

std::optional<Request> WireRequest::toRouter(Message&& message, const std::string& remoteAddress) {
  const auto target = message.target();
  // No content type is passed here; Content-Type arrives with the headers copied below, so it is
  // not added twice.
  auto request = Request::fromTarget(std::string(message.method_string()),
                                     std::string_view(target.data(), target.size()), std::move(message.body()));
  if (!request) return std::nullopt;
  for (const auto& field : message) {
    request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  // Replaces the loopback default that fromTarget sets.
  request->remoteAddress = remoteAddress;
  return request;
}

std::string WireRequest::toWire(const Response& response, bool keepAlive) {
  // obsolete_reason supplies the standard reason phrase for the numeric status.
  const auto reason = http::obsolete_reason(static_cast<http::status>(response.status));
  std::string wire;
  wire.reserve(128 + response.contentType.size() + response.body.size());
  wire.append("HTTP/1.1 ").append(std::to_string(response.status)).append(" ");
  wire.append(reason.data(), reason.size());
  wire.append("\r\nContent-Type: ").append(response.contentType);
  wire.append("\r\nContent-Length: ").append(std::to_string(response.body.size()));
  // For example, status 404 with body "{}" and keepAlive false gives "HTTP/1.1 404 Not Found", the
  // Content-Type line, "Content-Length: 2", "Connection: close", a blank line and "{}".
  wire.append(keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
  wire.append(response.body);
  return wire;
}

}  // namespace corvane::server
