/*
 * Builds the embedded service's router with the minimal password cost. It turns JSON calls into
 * requests under /api/v1 and parses the replies back into JSON.
 */
#include "InProcessService.hpp"

#include "core/PasswordHasher.hpp"

namespace corvane::server {

namespace {

RouterOptions cheapHashing() {
  RouterOptions options;
  options.passwordCost = PasswordHasher::minimal();
  return options;
}

}  // namespace

InProcessService::InProcessService(WallClock clock, RandomSource random)
    : router_(storage_, std::move(clock), std::move(random), cheapHashing()) {}

nlohmann::json InProcessService::call(const std::string& method, const std::string& path, const nlohmann::json& body,
                                      const std::string& bearer) {
  // GET sends an empty body; any other method sends the JSON dumped to text, labelled
  // application/json.
  auto request =
      Request::fromTarget(method, "/api/v1" + path, method == "GET" ? std::string() : body.dump(), "application/json");
  // A target that fromTarget rejects gives a discarded value, the same as a reply that is not
  // JSON, since the parse below runs with exceptions off.
  if (!request) return nlohmann::json::value_t::discarded;
  if (!bearer.empty()) request->headers.emplace_back("Authorization", "Bearer " + bearer);
  return nlohmann::json::parse(router_.handle(*request).body, nullptr, false);
}

std::string InProcessService::phoneLogin(const std::string& email, const std::string& password) {
  // A reply that is not an object, or that has no token, yields an empty string.
  const auto reply = call("POST", "/mobile/login", {{"email", email}, {"password", password}});
  if (!reply.is_object()) return {};
  return reply.value("token", "");
}

}  // namespace corvane::server
