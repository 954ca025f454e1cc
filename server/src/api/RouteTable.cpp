/*
 * Stores endpoints in a two-level map, path then method, so add and addJson register handlers and
 * find resolves a request in two lookups; addJson goes through add by wrapping the JSON handler in
 * a status-200 response.
 */
#include "api/RouteTable.hpp"

namespace corvane::server {

void RouteTable::add(const std::string& method, const std::string& path, Handler handler, std::size_t maxBodyBytes,
                     Transactions transactions) {
  // Registering the same method and path again replaces the earlier route rather than adding a
  // second one.
  routes_[path][method] = Route{std::move(handler), maxBodyBytes, transactions};
}

void RouteTable::addJson(const std::string& method, const std::string& path, JsonHandler handler,
                         std::size_t maxBodyBytes, Transactions transactions) {
  add(
      method, path,
      [handler = std::move(handler)](ApiContext& context) { return Response::json(200, handler(context)); },
      maxBodyBytes, transactions);
}

const RouteTable::Route* RouteTable::find(std::string_view method, std::string_view path, bool& pathKnown) const {
  // Both maps use std::less<>, so the string_view arguments are looked up without building a
  // std::string.
  const auto byPath = routes_.find(path);
  pathKnown = byPath != routes_.end();
  if (!pathKnown) return nullptr;
  const auto byMethod = byPath->second.find(method);
  return byMethod == byPath->second.end() ? nullptr : &byMethod->second;
}

}  // namespace corvane::server
