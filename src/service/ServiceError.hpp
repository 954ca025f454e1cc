#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpTransport.hpp"

namespace corvane {

// Why a request to the service produced no usable reply: either the
// exchange failed (transportKind set, `detail` for the log), or the reply
// was not a JSON object (domain "MacDeviceConfigService", code -1).
struct ServiceError {
    static constexpr std::string_view invalidReplyDomain = "MacDeviceConfigService";
    static constexpr std::string_view transportDomain = "HttpTransport";

    std::string domain;
    int code = 0;
    std::optional<HttpError::Kind> transportKind;
    std::string detail;

    static ServiceError invalidReply() {
        return ServiceError{std::string(invalidReplyDomain), -1, std::nullopt, {}};
    }
    static ServiceError transport(const HttpError& error) {
        return ServiceError{std::string(transportDomain), static_cast<int>(error.kind) + 1,
                            error.kind, error.detail};
    }
    bool isInvalidReply() const { return !transportKind.has_value(); }
};

}  // namespace corvane
