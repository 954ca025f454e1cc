#pragma once

#include <string>

namespace corvane {

// What the Linux backends need to know about the user's desktop, read from
// the environment once by main().
struct DesktopEnvironment {
    // XDG_CURRENT_DESKTOP: desktop names separated by colons ("ubuntu:GNOME").
    std::string currentDesktop;
    // PATH, where the desktop's own programs are looked for.
    std::string searchPath;
};

}  // namespace corvane
