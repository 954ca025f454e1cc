#include "platform/linux/LinuxSystemIdentity.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

#include "support/Hex.hpp"

namespace corvane {

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// os-release values may be quoted and backslash-escaped, like shell words.
std::string unquoted(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out.push_back(value[i]);
    }
    return out;
}

// This program's own key for deriving its id from the machine id. Changing
// it changes the id of every installed desktop, so it never changes.
constexpr std::array<std::uint8_t, 16> kApplicationKey = {
    0x5f, 0x69, 0x9c, 0xd8, 0x98, 0x23, 0x49, 0x6a, 0xb3, 0xb5, 0x7a, 0x46, 0x0d, 0x57, 0x97, 0xb3};

std::string uuidText(const std::uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        appendHexByte(text, bytes[i], HexCase::upper);
    }
    return text;
}

}  // namespace

std::optional<std::string> LinuxSystemIdentity::normalisedUUID(std::string_view text) {
    const std::string raw = trimmed(text);
    std::string hex;
    for (const char c : raw) {
        if (c == '-') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    if (hex.size() != 32) return std::nullopt;
    if (raw.size() != 32 && raw.size() != 36) return std::nullopt;
    if (raw.size() == 36 && (raw[8] != '-' || raw[13] != '-' || raw[18] != '-' || raw[23] != '-')) {
        return std::nullopt;
    }
    if (std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; }) ||
        std::all_of(hex.begin(), hex.end(), [](char c) { return c == 'F'; })) {
        return std::nullopt;
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

std::optional<std::string> LinuxSystemIdentity::applicationSpecificId(std::string_view machineId) {
    const auto uuid = normalisedUUID(machineId);
    if (!uuid) return std::nullopt;
    std::string hex = *uuid;
    std::erase(hex, '-');
    const auto key = hexDecode(hex);
    if (!key) return std::nullopt;
    // Keyed with the machine id over the application key, like systemd's
    // app-specific ids, so `systemd-id128 machine-id --app-specific=` shows
    // the same value to an administrator.
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key->data(), static_cast<int>(key->size()), kApplicationKey.data(),
             kApplicationKey.size(), digest, &length) == nullptr ||
        length < 16) {
        return std::nullopt;
    }
    digest[6] = (digest[6] & 0x0F) | 0x40;  // version 4
    digest[8] = (digest[8] & 0x3F) | 0x80;  // RFC 4122 variant
    return uuidText(digest);
}

std::optional<std::string> LinuxSystemIdentity::osReleaseName(std::string_view text) {
    std::map<std::string, std::string, std::less<>> fields;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.starts_with('#')) continue;
        fields[trimmed(line.substr(0, eq))] = unquoted(trimmed(line.substr(eq + 1)));
    }
    const auto field = [&](std::string_view key) -> std::string {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    };
    if (!field("PRETTY_NAME").empty()) return field("PRETTY_NAME");
    std::string name = field("NAME");
    const std::string version = field("VERSION_ID");
    if (!name.empty() && !version.empty()) name += " " + version;
    if (!name.empty()) return name;
    return std::nullopt;
}

SystemIdentity::HardwareUUID LinuxSystemIdentity::hardwareUUID() const {
    bool readSomething = false;
    if (const auto firmware = readFile(paths_.productUUID)) {
        readSomething = true;
        if (auto uuid = normalisedUUID(*firmware)) {
            return HardwareUUID{HardwareUUID::State::present, std::move(*uuid)};
        }
    }
    // The machine id must not leave the machine; only a value derived from it does.
    if (const auto machine = readFile(paths_.machineId)) {
        readSomething = true;
        if (auto id = applicationSpecificId(*machine)) {
            return HardwareUUID{HardwareUUID::State::present, std::move(*id)};
        }
    }
    return HardwareUUID{readSomething ? HardwareUUID::State::unusable : HardwareUUID::State::missing,
                        {}};
}

std::string LinuxSystemIdentity::osVersion() const {
    for (const auto* path : {&paths_.osRelease, &paths_.osReleaseFallback}) {
        if (const auto text = readFile(*path)) {
            if (auto name = osReleaseName(*text)) return *name;
        }
    }
    return "Linux";
}

}  // namespace corvane
