#include "platform/linux/LinuxHostInfo.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

namespace corvane {

LinuxHostInfo::LinuxHostInfo(std::filesystem::path machineInfo)
    : machineInfo_(std::move(machineInfo)) {}

std::optional<std::string> LinuxHostInfo::prettyHostName(std::string_view text) {
    constexpr std::string_view kKey = "PRETTY_HOSTNAME=";
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(kKey)) continue;
        std::string value = line.substr(kKey.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped.push_back(value[i]);
        }
        if (!unescaped.empty()) return unescaped;
    }
    return std::nullopt;
}

std::optional<std::string> LinuxHostInfo::localizedHostName() const {
    std::ifstream in(machineInfo_);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (auto pretty = prettyHostName(text.str())) return pretty;
    }
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return std::string(name);
    return std::nullopt;
}

std::optional<std::string> LinuxHostInfo::applicationVersion() const {
    return std::string(CORVANE_VERSION);
}

std::string LinuxHostInfo::loginName() const {
    const uid_t uid = geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        return found->pw_name;
    }
    // A user without an entry (a container's arbitrary id) still owns its
    // items under a name no other user has.
    return std::to_string(uid);
}

}  // namespace corvane
