#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The program, with its arguments, that opens the desktop's network
// settings: GNOME's control centre on GNOME and the desktops built on it,
// KDE's system settings on KDE. None for any other desktop, or when that
// desktop's program is not installed.
class NetworkSettingsCommand {
  public:
    // `currentDesktop` as in XDG_CURRENT_DESKTOP, `searchPath` as in PATH.
    // The program comes back as an absolute path, so that starting it needs
    // no further look-up. Only absolute folders of the search path count:
    // an empty or relative entry would mean whatever folder the program
    // happens to run in.
    static std::optional<std::vector<std::string>> choose(std::string_view currentDesktop,
                                                          std::string_view searchPath);
};

}  // namespace corvane
