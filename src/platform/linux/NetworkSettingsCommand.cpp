#include "platform/linux/NetworkSettingsCommand.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace corvane {

namespace {

struct Tool {
    std::vector<std::string_view> desktops;  // XDG_CURRENT_DESKTOP names, any case
    std::string_view program;
    std::string_view argument;
};

const std::array<Tool, 2>& tools() {
    static const std::array<Tool, 2> table{{
        {{"GNOME", "GNOME-Classic", "GNOME-Flashback", "Unity", "Budgie"},
         "gnome-control-center",
         "wifi"},
        {{"KDE"}, "systemsettings", "kcm_networkmanagement"},
    }};
    return table;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

const Tool* toolFor(std::string_view currentDesktop) {
    for (const auto name : split(currentDesktop, ':')) {
        for (const auto& tool : tools()) {
            const bool known =
                std::any_of(tool.desktops.begin(), tool.desktops.end(),
                            [&](std::string_view desktop) { return sameName(desktop, name); });
            if (known) return &tool;
        }
    }
    return nullptr;
}

std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath) {
    for (const auto folder : split(searchPath, ':')) {
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate(folder);
        if (candidate.back() != '/') candidate += '/';
        candidate += program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> NetworkSettingsCommand::choose(
    std::string_view currentDesktop, std::string_view searchPath) {
    const Tool* tool = toolFor(currentDesktop);
    if (tool == nullptr) return std::nullopt;
    auto program = findProgram(tool->program, searchPath);
    if (!program) return std::nullopt;
    return std::vector<std::string>{*program, std::string(tool->argument)};
}

}  // namespace corvane
