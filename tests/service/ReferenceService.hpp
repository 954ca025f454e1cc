#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "InProcessService.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "support/Clock.hpp"

namespace corvane::testing {

// The reference service in-process: the simulated network hands each
// request straight to its router, on virtual time, with a predictable
// random source. The phone side of an account goes through the same router,
// as the companion app would.
class ReferenceService : public server::InProcessService {
  public:
    explicit ReferenceService(const Clock& clock)
        : InProcessService(
              [&clock] {
                  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                      clock.wallNow());
              },
              [counter = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
                  for (auto& b : out) b = counter++;
              }) {}

    // Plugs the router into a simulated transport.
    void serve(SimHttpTransport& http) {
        http.responder = [this](const HttpRequest& request) { return HttpResult(handle(request)); };
    }

    using InProcessService::handle;
    HttpResponse handle(const HttpRequest& request) {
        // "https://host/api/v1/..." -> "/api/v1/..."
        const auto schemeEnd = request.url.find("://");
        const auto pathStart = request.url.find('/', schemeEnd + 3);
        const std::string target = request.url.substr(pathStart);
        auto parsed = server::Request::fromTarget(request.method, target, request.body,
                                                  request.contentType.value_or(""));
        if (!parsed) return HttpResponse{400, R"({"status":"error","message":"bad target"})"};
        const auto response = handle(*parsed);
        return HttpResponse{response.status, response.body};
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
};

}  // namespace corvane::testing
