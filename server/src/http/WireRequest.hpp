#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>

#include "http/FrontEndLimits.hpp"
#include "http/Request.hpp"
#include "http/Response.hpp"

namespace corvane::server {

// Between HTTP messages as they cross the wire and the router's Request and
// Response: what a request head must satisfy before its body is read, and
// the translation both ways. No sockets here.
class WireRequest {
 public:
  using Head = boost::beast::http::request_header<>;
  using Message = boost::beast::http::request<boost::beast::http::string_body>;

  // An error reply the front end gives itself, in the router's error shape.
  static Response error(int status, const std::string& code, const std::string& message);

  // Why the head is refused (too many fields, a repeated or listed
  // Content-Length), or nothing when its body may be read.
  static std::optional<Response> checkHead(const Head& head, const FrontEndLimits& limits);
  // How large this request's body may be.
  static std::size_t bodyLimit(const Head& head, const FrontEndLimits& limits);
  // The router's view of a complete request; nothing when the target's
  // query is not valid form encoding.
  static std::optional<Request> toRouter(Message&& message, const std::string& remoteAddress);
  // The reply's bytes as sent: status line, Content-Type, Content-Length,
  // "Connection: close" unless kept alive, and the body.
  static std::string toWire(const Response& response, bool keepAlive);
};

}  // namespace corvane::server
