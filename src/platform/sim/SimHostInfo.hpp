#pragma once

#include "platform/HostInfo.hpp"

namespace corvane {

class SimHostInfo final : public HostInfo {
public:
    std::optional<std::string> hostName = std::string("Corvane Demo Desktop");
    std::optional<std::string> version = std::string("1.0");
    std::string login = "owner";

    std::optional<std::string> localizedHostName() const override { return hostName; }
    std::optional<std::string> applicationVersion() const override { return version; }
    std::string loginName() const override { return login; }
};

}  // namespace corvane
