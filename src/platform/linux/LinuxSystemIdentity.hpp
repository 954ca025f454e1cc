#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemIdentity.hpp"

namespace corvane {

// The firmware UUID from DMI (readable by root only on most systems), else
// an id of this program's own derived from the installation's machine id
// (the machine id itself is confidential); the system's name and version
// from os-release.
class LinuxSystemIdentity final : public SystemIdentity {
public:
    struct Paths {
        std::filesystem::path productUUID = "/sys/class/dmi/id/product_uuid";
        std::filesystem::path machineId = "/etc/machine-id";
        std::filesystem::path osRelease = "/etc/os-release";
        std::filesystem::path osReleaseFallback = "/usr/lib/os-release";
    };

    LinuxSystemIdentity() = default;
    explicit LinuxSystemIdentity(Paths paths) : paths_(std::move(paths)) {}

    HardwareUUID hardwareUUID() const override;
    std::string osVersion() const override;

    // Upper-case 8-4-4-4-12 text from a UUID with or without hyphens (a
    // machine id is 32 bare hex digits). None for anything else and for the
    // all-zero and all-F placeholders that cheap firmware ships.
    static std::optional<std::string> normalisedUUID(std::string_view text);
    // The version 4 UUID text this program uses in place of the machine id:
    // HMAC-SHA256 keyed with the machine id over a fixed application key,
    // the same on every run and not reversible. None when the text is not a
    // machine id.
    static std::optional<std::string> applicationSpecificId(std::string_view machineId);
    // PRETTY_NAME, else NAME and VERSION_ID, of an os-release text.
    static std::optional<std::string> osReleaseName(std::string_view text);

private:
    Paths paths_;
};

}  // namespace corvane
