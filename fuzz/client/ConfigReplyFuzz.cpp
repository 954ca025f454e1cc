// The configuration poll's reply, handled by the configuration sync with
// everything it caches and hands to the central.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.hpp"
#include "client/ClientHarness.hpp"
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
    return 0;
}
