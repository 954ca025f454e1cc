#include "HttplibFrontEnd.hpp"

#include <httplib.h>

namespace corvane::server {
namespace {

// cpp-httplib parses multipart bodies itself and then hands the handler no
// raw body. The router parses multipart on its own (so tests and the
// virtual-time transport get the same behaviour), so the multipart type is
// moved aside before httplib looks at it and restored when the request is
// handed over.
constexpr const char* kMovedContentType = "X-Corvane-Original-Content-Type";

Request toRouterRequest(const httplib::Request& in) {
  Request out;
  out.method = in.method;
  out.path = in.path;
  for (const auto& [key, value] : in.params) out.query.emplace(key, value);  // first value wins
  const bool moved = in.has_header(kMovedContentType);
  for (const auto& [key, value] : in.headers) {
    if (key == kMovedContentType) {
      out.headers.emplace_back("Content-Type", value);
    } else if (!moved || in.headers.key_comp()(key, "Content-Type") ||
               in.headers.key_comp()("Content-Type", key)) {
      out.headers.emplace_back(key, value);  // everything but the stand-in type
    }
  }
  out.body = in.body;
  out.remoteAddress = in.remote_addr;
  return out;
}

}  // namespace

HttplibFrontEnd::HttplibFrontEnd(Router& router, std::optional<Tls> tls, std::size_t threads, std::size_t maxBodyBytes)
    : router_(router) {
  if (tls) {
    server_ = std::make_unique<httplib::SSLServer>(tls->certificateFile.c_str(), tls->privateKeyFile.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Pollers keep their connection open; closing it every few requests
  // (the library's default) would cost a TCP handshake per handful of polls.
  server_->set_keep_alive_max_count(100000);
  server_->set_payload_max_length(maxBodyBytes);
  // Replies are small single writes; waiting for delayed ACKs (Nagle) would
  // add some 40 ms to every poll.
  server_->set_tcp_nodelay(true);
  installHandlers();
}

HttplibFrontEnd::~HttplibFrontEnd() = default;

bool HttplibFrontEnd::valid() const { return server_->is_valid(); }

void HttplibFrontEnd::installHandlers() {
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const auto type = req.get_header_value("Content-Type");
    if (type.rfind("multipart/", 0) == 0) {
      // The request object is ours to adjust: httplib owns it non-const and
      // only passes it const by convention.
      auto& headers = const_cast<httplib::Request&>(req).headers;
      headers.erase("Content-Type");
      headers.emplace("Content-Type", "application/octet-stream");
      headers.emplace(kMovedContentType, type);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    const auto request = toRouterRequest(req);
    auto response = router_.handle(request);
    res.status = response.status;
    res.body = std::move(response.body);
    res.set_header("Content-Type", response.contentType);
  };
  const std::string everything = ".*";
  server_->Get(everything, handler);
  server_->Post(everything, handler);
  server_->Put(everything, handler);
  server_->Delete(everything, handler);
  server_->Patch(everything, handler);

  // Errors httplib answers itself (unreadable request, body over the limit)
  // get the same JSON error shape as the router's.
  server_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const bool tooLarge = res.status == 413;
    res.set_content(tooLarge ? R"({"status":"error","error":"body_too_large","message":"the body is too large"})"
                             : R"({"status":"error","error":"bad_request","message":"the request could not be read"})",
                    "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
}

std::optional<int> HttplibFrontEnd::bind(const std::string& host, int port) {
  if (port == 0) {
    const int bound = server_->bind_to_any_port(host);
    return bound > 0 ? std::optional<int>(bound) : std::nullopt;
  }
  return server_->bind_to_port(host, port) ? std::optional<int>(port) : std::nullopt;
}

bool HttplibFrontEnd::run() { return server_->listen_after_bind(); }

void HttplibFrontEnd::stop() { server_->stop(); }

}  // namespace corvane::server
