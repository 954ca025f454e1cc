#pragma once

#include <string>

namespace corvane {

// What the typing backends need to know about the user's session, read
// from the environment once by main(). Empty means unset.
struct KeyboardSession {
    // DISPLAY: the X display.
    std::string display = {};
    // WAYLAND_DISPLAY and XDG_SESSION_TYPE: whether this is a Wayland session.
    std::string waylandDisplay = {};
    std::string sessionType = {};
    // XKB_DEFAULT_LAYOUT and XKB_DEFAULT_VARIANT: the layout a Wayland
    // compositor was told to use, when it was told through the environment.
    std::string xkbLayout = {};
    std::string xkbVariant = {};
};

}  // namespace corvane
