// The configuration poll's reply, handled by the configuration sync with
// everything it caches, hands to the central and carries out as the
// owner's remote requests.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.hpp"
#include "client/ClientHarness.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/RemoteRequestHandler.hpp"
#include "support/Json.hpp"

using namespace corvane;

namespace {

// A shared secret worth looking for in the log: long, hexadecimal as the
// service hands them out, with a letter so that no logged number matches it.
std::optional<std::string> recognisableSecret(std::string_view body) {
    const auto reply = json::parseObject(body);
    const auto* config = reply ? json::objectMember(*reply, "config") : nullptr;
    auto secret = config ? json::stringMember(*config, "shared_secret") : std::nullopt;
    if (!secret || secret->size() < 16) return std::nullopt;
    if (secret->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    if (secret->find_first_of("abcdefABCDEF") == std::string::npos) return std::nullopt;
    return secret;
}

// The configuration as the client reads it from this body; none when the
// client does not take the body as a reply.
std::optional<DeviceConfiguration> configurationIn(std::string_view body) {
    const JsonReply reply =
        ServiceClient::interpret(HttpResult(HttpResponse{200, std::string(body)}));
    const auto* object = reply.object();
    const auto* config = object ? json::objectMember(*object, "config") : nullptr;
    if (config == nullptr) return std::nullopt;
    return parseDeviceConfiguration(*config);
}

std::size_t requestLines(const fuzz::ClientHarness& client) {
    return static_cast<std::size_t>(
        std::count_if(client.logLines.begin(), client.logLines.end(), [](const std::string& line) {
            return line.find("solicitud remota") != std::string::npos;
        }));
}

// Each kind of request: stored exactly when the reply brings a stamp that is
// not empty (the preferences start empty, so every such stamp is new).
void checkStampsStored(const fuzz::ClientHarness& client,
                       const std::optional<DeviceConfiguration>& config) {
    const std::array<std::pair<std::optional<std::string>, std::string_view>, 4> kinds{{
        {config ? config->lockRequestedAt : std::nullopt, RemoteRequestHandler::lastHandledLockKey},
        {config ? config->captureRequestedAt : std::nullopt,
         RemoteRequestHandler::lastHandledCaptureKey},
        {config ? config->unlockRequestedAt : std::nullopt,
         RemoteRequestHandler::lastHandledUnlockKey},
        {config ? config->supervisionRequestedAt : std::nullopt,
         RemoteRequestHandler::lastHandledSupervisionKey},
    }};
    for (const auto& [stamp, key] : kinds) {
        const bool expected = stamp && !stamp->empty();
        FUZZ_CHECK(client.defaults.optionalString(key) == (expected ? stamp : std::nullopt));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    fuzz::ClientHarness client(body);
    client.registered();

    // The reply goes through the whole poll, so every cached value is checked below.
    client.config.fetchConfig();
    client.settle();

    for (const auto key : {MacDeviceConfigService::cachedLockThresholdKey,
                           MacDeviceConfigService::cachedUnlockThresholdKey}) {
        if (const auto value = client.defaults.optionalDouble(key))
            FUZZ_CHECK(std::isfinite(*value));
    }
    if (const auto secret = recognisableSecret(body)) FUZZ_CHECK(!client.logged(*secret));

    const auto config = configurationIn(body);
    checkStampsStored(client, config);
    const bool lockRequested =
        config && config->lockRequestedAt && !config->lockRequestedAt->empty();
    FUZZ_CHECK(client.remoteRequests.locks == (lockRequested ? 1 : 0));

    // The same reply again is the same requests: nothing more is carried out.
    const auto lines = requestLines(client);
    client.config.fetchConfig();
    client.settle();
    FUZZ_CHECK(client.remoteRequests.locks == (lockRequested ? 1 : 0));
    FUZZ_CHECK(requestLines(client) == lines);
    return 0;
}
