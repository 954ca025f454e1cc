#include "service/DeviceRecord.hpp"

#include "support/Preferences.hpp"

namespace corvane {

std::int64_t DeviceRecord::userId() const {
    return defaults_.integer(userIdKey, 0);
}

std::int64_t DeviceRecord::macDeviceId() const {
    return defaults_.integer(macDeviceIdKey, 0);
}

json::Value DeviceRecord::callerFields(const KeychainCachedSecret::Value& token) const {
    return {{"caller_type", "mac"},
            {"caller_device_id", macDeviceId()},
            {"caller_token", token ? std::string(token->reveal()) : std::string()}};
}

}  // namespace corvane
