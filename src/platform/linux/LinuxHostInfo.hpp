#pragma once

#include <filesystem>

#include "platform/HostInfo.hpp"

namespace corvane {

// The pretty host name from /etc/machine-info (what GNOME and KDE show as the
// device name), else the kernel host name. The version is the build's.
class LinuxHostInfo final : public HostInfo {
  public:
    explicit LinuxHostInfo(std::filesystem::path machineInfo = "/etc/machine-info");

    std::optional<std::string> localizedHostName() const override;
    std::optional<std::string> applicationVersion() const override;
    // From the password database by user id, else the numeric id.
    std::string loginName() const override;

    // PRETTY_HOSTNAME from machine-info text (shell-style quoting removed).
    static std::optional<std::string> prettyHostName(std::string_view machineInfoText);

  private:
    std::filesystem::path machineInfo_;
};

}  // namespace corvane
