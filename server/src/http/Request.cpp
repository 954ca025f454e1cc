/*
 * Builds the router-side Request: a case-insensitive header lookup and a builder that splits a
 * target into path and decoded query.
 */
#include "http/Request.hpp"

#include <algorithm>
#include <cctype>

#include "http/FormDecoder.hpp"

namespace corvane::server {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

// Linear scan in stored order, so with repeated headers the earliest one is returned.
std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<Request> Request::fromTarget(std::string method, std::string_view target, std::string body,
                                           std::string contentType) {
  Request request;
  request.method = std::move(method);
  const auto question = target.find('?');
  // With no '?' the substring runs to the end, so the whole target becomes the path.
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) {
    auto query = FormDecoder::decode(target.substr(question + 1));
    if (!query) return std::nullopt;
    request.query = std::move(*query);
  }
  request.body = std::move(body);
  // An empty content type adds no header at all.
  if (!contentType.empty()) request.headers.emplace_back("Content-Type", std::move(contentType));
  // Loopback is the default peer; WireRequest::toRouter overwrites it with the real address.
  request.remoteAddress = "127.0.0.1";
  return request;
}

}  // namespace corvane::server
