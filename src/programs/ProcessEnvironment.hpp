#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/DesktopEnvironment.hpp"
#include "platform/linux/KeyboardSession.hpp"

namespace corvane {

// What the program takes from its environment, read once at start by main()
// and handed down as plain values, so nothing below main reads it again.
struct ProcessEnvironment {
    // CORVANE_SERVICE_URL; none when unset.
    std::optional<std::string> serviceURL;
    // LC_ALL, LC_MESSAGES and LANG in that order; empty when unset.
    std::vector<std::string> localeSettings;
    // $XDG_CONFIG_HOME/corvane, else ~/.config/corvane.
    std::filesystem::path preferencesFolder;
    // The folders of desktop entries, from XDG_DATA_HOME and XDG_DATA_DIRS.
    std::vector<std::filesystem::path> applicationFolders;
    // XDG_SESSION_ID, which names the login session when logind cannot tell
    // it by our pid; none when unset.
    std::optional<std::string> sessionId;
    // XDG_CURRENT_DESKTOP and PATH.
    DesktopEnvironment desktop;
    // DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE, XKB_DEFAULT_LAYOUT and
    // XKB_DEFAULT_VARIANT.
    KeyboardSession keyboard;
    // QT_QPA_PLATFORM: "offscreen" keeps the program headless on a desktop.
    std::string qtPlatform;

    // A desktop to show windows on: a display, and Qt not told to draw
    // nowhere.
    bool hasDisplay() const;

    static ProcessEnvironment read();
};

}  // namespace corvane
