#include "platform/linux/SystemdAppUnit.hpp"

#include <cctype>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view kPrefix = "app-";
constexpr std::string_view kScope = ".scope";
constexpr std::string_view kService = ".service";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// Undoes systemd's \xNN escapes; anything else stays as it is.
std::string unescaped(std::string_view part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '\\' && i + 3 < part.size() && part[i + 1] == 'x') {
            const int high = hexValue(part[i + 2]);
            const int low = hexValue(part[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += part[i];
    }
    return out;
}

std::vector<std::string> dashSeparated(std::string_view name) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= name.size();) {
        auto end = name.find('-', start);
        if (end == std::string_view::npos) end = name.size();
        parts.push_back(unescaped(name.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

std::string joined(std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last) {
    std::string out;
    for (auto part = first; part != last; ++part) {
        if (part != first) out += '-';
        out += *part;
    }
    return out;
}

// The unit path of the line that belongs to systemd: "0::/path" on the
// unified hierarchy, "N:name=systemd:/path" on the legacy one.
std::string_view systemdPath(std::string_view cgroupText) {
    std::string_view legacy;
    for (std::size_t start = 0; start < cgroupText.size();) {
        auto end = cgroupText.find('\n', start);
        if (end == std::string_view::npos) end = cgroupText.size();
        const auto line = cgroupText.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("0::")) return line.substr(3);
        const auto first = line.find(':');
        if (first == std::string_view::npos) continue;
        const auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        if (line.substr(first + 1, second - first - 1) == "name=systemd") {
            legacy = line.substr(second + 1);
        }
    }
    return legacy;
}

}  // namespace

std::optional<SystemdAppUnit> SystemdAppUnit::fromCgroup(std::string_view cgroupText) {
    auto path = systemdPath(cgroupText);
    // The innermost unit holds the process; folders below it are the
    // unit's own subgroups, slices above it only group units.
    while (!path.empty()) {
        const auto slash = path.rfind('/');
        const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (name.ends_with(kScope) || name.ends_with(kService)) return fromUnitName(name);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    }
    return std::nullopt;
}

std::optional<SystemdAppUnit> SystemdAppUnit::fromUnitName(std::string_view unit) {
    if (!unit.starts_with(kPrefix)) return std::nullopt;
    const bool scope = unit.ends_with(kScope);
    if (!scope && !unit.ends_with(kService)) return std::nullopt;
    auto name = unit.substr(
        kPrefix.size(), unit.size() - kPrefix.size() - (scope ? kScope.size() : kService.size()));
    if (!scope) name = name.substr(0, name.find('@'));
    auto parts = dashSeparated(name);
    // A scope's last part is what tells two launches of one application apart.
    if (scope && parts.size() > 1) parts.pop_back();
    SystemdAppUnit result;
    if (parts.size() == 1) {
        result.applicationId = parts.front();
    } else {
        result.launcher = parts.front();
        result.applicationId = joined(parts.begin() + 1, parts.end());
        result.otherReading = joined(parts.begin(), parts.end());
    }
    if (result.applicationId.empty()) return std::nullopt;
    return result;
}

}  // namespace corvane
