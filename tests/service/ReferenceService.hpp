#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Router.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "storage/SqliteStorage.hpp"
#include "support/Clock.hpp"

namespace corvane::testing {

// The reference service in-process: the simulated network hands each
// request straight to its router, on virtual time. The phone side of an
// account is driven through the same router, as the companion app would.
class ReferenceService {
public:
    explicit ReferenceService(const Clock& clock)
        : router_(storage_,
                  [&clock] {
                      return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                          clock.wallNow());
                  },
                  [counter = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
                      for (auto& b : out) b = counter++;
                  },
                  fastOptions()) {}

    // Plugs the router into a simulated transport.
    void serve(SimHttpTransport& http) {
        http.responder = [this](const HttpRequest& request) { return HttpResult(handle(request)); };
    }

    HttpResponse handle(const HttpRequest& request) {
        // "https://host/api/v1/..." -> "/api/v1/..."
        const auto schemeEnd = request.url.find("://");
        const auto pathStart = request.url.find('/', schemeEnd + 3);
        const std::string target = request.url.substr(pathStart);
        auto parsed = server::Request::fromTarget(request.method, target, request.body,
                                                  request.contentType.value_or(""));
        if (!parsed) return HttpResponse{400, R"({"status":"error","message":"bad target"})"};
        const auto response = router_.handle(*parsed);
        return HttpResponse{response.status, response.body};
    }

    nlohmann::json call(const std::string& method, const std::string& path, const nlohmann::json& body,
                        const std::string& bearer = {}) {
        auto request = *server::Request::fromTarget(method, "/api/v1" + path,
                                                    method == "GET" ? std::string() : body.dump(),
                                                    "application/json");
        if (!bearer.empty()) request.headers.emplace_back("Authorization", "Bearer " + bearer);
        return nlohmann::json::parse(router_.handle(request).body);
    }

    // The companion app logs in with the account's credentials.
    std::string phoneLogin(const std::string& email, const std::string& password) {
        return call("POST", "/mobile/login", {{"email", email}, {"password", password}}).at("token");
    }
    // Registers a phone; with a desktop id it pairs with it in the same call.
    std::int64_t registerPhone(const std::string& token, const std::string& uuid,
                               std::optional<std::int64_t> pairWith = std::nullopt,
                               const nlohmann::json& extra = nlohmann::json::object()) {
        nlohmann::json body = extra;
        body["ble_peripheral_uuid"] = uuid;
        if (pairWith) body["pair_with_mac_device_id"] = *pairWith;
        return call("POST", "/mobile/register_device", body, token).at("mobile_device").at("id");
    }

private:
    static server::RouterOptions fastOptions() {
        server::RouterOptions options;
        options.passwordCost = server::PasswordHasher::minimal();
        return options;
    }

    server::SqliteStorage storage_{":memory:"};
    server::Router router_;
};

}  // namespace corvane::testing
