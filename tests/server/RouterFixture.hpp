#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Router.hpp"
#include "storage/SqliteStorage.hpp"

namespace corvane::server::testing {

// The router on an in-memory database, a clock that moves only when told
// and a predictable random source: every test starts from the same state.
// Tests of requests running side by side give a database file (so that
// readers get connections of their own) and a hasher of their own.
class RouterFixture : public ::testing::Test {
 protected:
  RouterFixture()
      : RouterFixture(":memory:", std::make_shared<const PasswordHasher>(PasswordHasher::minimal())) {}
  RouterFixture(const std::string& databasePath, std::shared_ptr<const PasswordHasher> hasher,
                RouterOptions options = fastOptions())
      : storage(databasePath), router_(storage, [this] { return now; }, counterRandom(), options, hasher) {}
  explicit RouterFixture(RouterOptions options)
      : RouterFixture(":memory:", std::make_shared<const PasswordHasher>(PasswordHasher::minimal()), options) {}


 public:
  // The service's options with the cheapest hashing; tests start from these.
  static RouterOptions fastOptions() {
    RouterOptions options;
    options.passwordCost = PasswordHasher::minimal();
    return options;
  }

 protected:
  // splitmix64 from a fixed seed: the same bytes in every run, and no
  // short cycle that would hand out the same id twice.
  static RandomSource counterRandom() {
    return [state = std::uint64_t{0x5eed}](std::span<std::uint8_t> out) mutable {
      for (auto& b : out) {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        b = static_cast<std::uint8_t>(z ^ (z >> 31));
      }
    };
  }

  Router& router() { return router_; }

  // Safe to call from several threads at once, as the front end does.
  Response send(Request request) { return router_.handle(request); }

  Response get(const std::string& target, const std::string& bearer = {}) {
    auto request = *Request::fromTarget("GET", "/api/v1" + target);
    request.remoteAddress = remoteAddress;
    if (!bearer.empty()) request.headers.emplace_back("Authorization", "Bearer " + bearer);
    return send(request);
  }

  Response post(const std::string& path, const std::string& body, const std::string& contentType,
                const std::string& bearer = {}) {
    auto request = *Request::fromTarget("POST", "/api/v1" + path, body, contentType);
    request.remoteAddress = remoteAddress;
    if (!bearer.empty()) request.headers.emplace_back("Authorization", "Bearer " + bearer);
    return send(request);
  }

  Response postJson(const std::string& path, const nlohmann::json& body, const std::string& bearer = {}) {
    return post(path, body.dump(), "application/json", bearer);
  }

  Response postForm(const std::string& path, const std::string& body) {
    return post(path, body, "application/x-www-form-urlencoded");
  }

  static nlohmann::json json(const Response& response) { return nlohmann::json::parse(response.body); }

  // An account "Ana" with password "correct horse" and her desktop.
  std::int64_t registerUser(const std::string& email = "ana@example.com") {
    const auto reply = json(postForm("/register.php", "name=Ana&email=" + email + "&password=correct+horse"));
    return reply.at("user").at("id").get<std::int64_t>();
  }

  struct Desktop {
    std::int64_t id;
    std::string sessionToken;
  };
  Desktop registerMac(std::int64_t userId, std::optional<std::int64_t> existing = std::nullopt) {
    nlohmann::json body = {{"user_id", userId},          {"name", "Desk"},        {"target_type", "pro"},
                           {"hardware_uuid", "HW-1"},    {"app_version", "1.0"}, {"os_version", "Debian 13"}};
    if (existing) body["mac_device_id"] = *existing;
    const auto reply = json(postJson("/devices/register_mac.php", body));
    return {reply.at("mac_device_id").get<std::int64_t>(), reply.value("session_token", std::string())};
  }

  nlohmann::json config(std::int64_t macId) {
    return json(get("/devices/get_config.php?mac_device_id=" + std::to_string(macId))).at("config");
  }

  std::string phoneLogin(const std::string& email = "ana@example.com") {
    return json(postJson("/mobile/login", {{"email", email}, {"password", "correct horse"}})).at("token");
  }

  // Logs a phone in and registers it; returns its token and record id.
  std::pair<std::string, std::int64_t> registerPhone(const std::string& uuid = "PHONE-UUID-1",
                                                     const std::string& email = "ana@example.com") {
    const auto token = phoneLogin(email);
    const auto reply = json(postJson("/mobile/register_device", {{"ble_peripheral_uuid", uuid}}, token));
    return {token, reply.at("mobile_device").at("id").get<std::int64_t>()};
  }

  SqliteStorage storage;
  // The address the helpers' requests come from.
  std::string remoteAddress = "127.0.0.1";
  std::chrono::system_clock::time_point now =
      std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours{9};

 private:
  Router router_;
};

}  // namespace corvane::server::testing
