#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The application a desktop launched a process as, read from the name of the
// systemd unit that holds the process: "app-<launcher>-<id>-<random>.scope"
// or "app-<launcher>-<id>[@<random>].service", the launcher optional and the
// id's own dashes escaped as \x2d. A launcher that does not escape them
// makes the name ambiguous; `otherReading` then holds the id read as if the
// name had no launcher, for the caller to prefer when it knows that id.
struct SystemdAppUnit {
    std::optional<std::string> launcher;
    std::string applicationId;
    std::optional<std::string> otherReading;

    bool isFlatpak() const { return launcher == "flatpak"; }

    // From the text of /proc/PID/cgroup (cgroup v2, or v1's name=systemd
    // hierarchy): the process's own unit, when it is an application's.
    static std::optional<SystemdAppUnit> fromCgroup(std::string_view cgroupText);
    static std::optional<SystemdAppUnit> fromUnitName(std::string_view unit);
};

}  // namespace corvane
