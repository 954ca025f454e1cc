#include "service/DeviceRegistration.hpp"

#include <random>

#include "platform/SystemIdentity.hpp"
#include "service/DeviceRecord.hpp"
#include "service/KeychainCachedSecret.hpp"
#include "service/ServiceClient.hpp"
#include "support/Hex.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {

constexpr std::string_view kLog = "MacDeviceConfigService: ";

// A random (version 4) UUID in upper case, for a machine without an identity.
std::string freshUUID() {
    std::random_device source;
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        auto value = static_cast<std::uint8_t>(byte(source));
        if (i == 6) value = 0x40 | (value & 0x0f);
        if (i == 8) value = 0x80 | (value & 0x3f);
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        appendHexByte(text, value, HexCase::upper);
    }
    return text;
}

}  // namespace

std::string DeviceRegistration::hardwareUUID() const {
    const auto reading = identity_.hardwareUUID();
    switch (reading.state) {
        case SystemIdentity::HardwareUUID::State::present:
            return reading.value;
        case SystemIdentity::HardwareUUID::State::unusable:
            return "unknown";
        case SystemIdentity::HardwareUUID::State::missing:
            break;
    }
    return "unknown-" + freshUUID();
}

void DeviceRegistration::registerMac(const std::string& targetType, const std::string& name,
                                     const std::string& appVersion,
                                     std::function<void(bool)> completion) {
    if (!sending_) {
        send(Request{targetType, name, appVersion, {std::move(completion)}});
        return;
    }
    if (!waiting_) waiting_.emplace();
    waiting_->targetType = targetType;
    waiting_->name = name;
    waiting_->appVersion = appVersion;
    waiting_->completions.push_back(std::move(completion));
}

void DeviceRegistration::send(Request request) {
    const std::int64_t user = record_.userId();
    if (user < 1) {
        finish(request, false);
        return;
    }
    json::Value body = {{"user_id", user},
                        {"name", request.name},
                        {"target_type", request.targetType},
                        {"hardware_uuid", hardwareUUID()},
                        {"app_version", request.appVersion},
                        {"os_version", identity_.osVersion()}};
    if (const auto existing = record_.macDeviceId(); existing > 0) body["mac_device_id"] = existing;
    sending_ = true;
    client_.postJSON("devices/register_mac.php", body,
                     guard_([this, request = std::move(request)](JsonReply reply) {
                         const auto* object = reply.object();
                         const auto id =
                             object ? json::integerMember(*object, "mac_device_id") : std::nullopt;
                         if (!id) {
                             logLine(std::string(kLog) + "registro del equipo fallido");
                             finish(request, false);
                             return;
                         }
                         defaults_.set(DeviceRecord::macDeviceIdKey, *id);
                         if (auto token = json::stringMember(*object, "session_token");
                             token && !token->empty()) {
                             sessionToken_.set(*id, SecretText(*token));
                         }
                         logLine(std::string(kLog) + "equipo registrado -- mac_device_id " +
                                 std::to_string(*id));
                         finish(request, true);
                     }));
}

// The next request leaves before the completions run, so one that registers
// again from its completion waits behind it like any other.
void DeviceRegistration::finish(const Request& request, bool success) {
    sending_ = false;
    if (waiting_) {
        auto next = std::move(*waiting_);
        waiting_.reset();
        send(std::move(next));
    }
    for (const auto& completion : request.completions)
        if (completion) completion(success);
}

}  // namespace corvane
