#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/linux/KeyboardSession.hpp"
#include "platform/linux/XkbLayoutLookup.hpp"

namespace corvane {

// Which keyboard layout the desktop uses, and where that was learnt: the
// session's XKB_DEFAULT_LAYOUT / XKB_DEFAULT_VARIANT, else the system's
// keyboard configuration file (XKBLAYOUT= / XKBVARIANT=), else "us".
struct KeyboardLayoutSetting {
    XkbLayoutLookup::Names names;
    // For the log: "XKB_DEFAULT_LAYOUT", the file's path, or "predeterminada".
    std::string source;

    static KeyboardLayoutSetting find(const KeyboardSession& session,
                                      const std::filesystem::path& defaultsFile);
    // The layout and variant of a keyboard configuration file's text (shell
    // assignments, values maybe quoted); an absent layout is empty.
    static XkbLayoutLookup::Names parseDefaults(std::string_view text);
};

}  // namespace corvane
