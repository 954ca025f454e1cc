#include "programs/ProcessEnvironment.hpp"

#include <cstdlib>

#include "platform/linux/DesktopEntryIndex.hpp"
#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "service/ServiceEndpoint.hpp"
#include "support/Localization.hpp"

namespace corvane {

ProcessEnvironment ProcessEnvironment::read() {
    const auto variable = [](std::string_view name) -> const char* {
        return std::getenv(std::string(name).c_str());
    };
    ProcessEnvironment environment;
    if (const char* url = variable(ServiceEndpoint::environmentVariable)) {
        environment.serviceURL = url;
    }
    for (const auto name : Localization::localeVariables) {
        const char* value = variable(name);
        environment.localeSettings.emplace_back(value ? value : "");
    }
    environment.preferencesFolder =
        JsonFilePreferencesStorage::defaultFolder(variable("XDG_CONFIG_HOME"), variable("HOME"));
    environment.applicationFolders = DesktopEntryIndex::standardFolders(
        variable("XDG_DATA_HOME"), variable("XDG_DATA_DIRS"), variable("HOME"));
    if (const char* session = variable("XDG_SESSION_ID")) environment.sessionId = session;
    auto& keyboard = environment.keyboard;
    for (auto [name, into] : {std::pair{"XDG_CURRENT_DESKTOP", &environment.desktop.currentDesktop},
                              std::pair{"PATH", &environment.desktop.searchPath},
                              std::pair{"DISPLAY", &keyboard.display},
                              std::pair{"WAYLAND_DISPLAY", &keyboard.waylandDisplay},
                              std::pair{"XDG_SESSION_TYPE", &keyboard.sessionType},
                              std::pair{"XKB_DEFAULT_LAYOUT", &keyboard.xkbLayout},
                              std::pair{"XKB_DEFAULT_VARIANT", &keyboard.xkbVariant},
                              std::pair{"QT_QPA_PLATFORM", &environment.qtPlatform}}) {
        if (const char* value = variable(name)) *into = value;
    }
    return environment;
}

bool ProcessEnvironment::hasDisplay() const {
    // "offscreen" and "minimal" draw nowhere, whatever options follow them.
    for (const std::string_view nowhere : {"offscreen", "minimal"}) {
        if (qtPlatform.starts_with(nowhere)) return false;
    }
    return !keyboard.display.empty() || !keyboard.waylandDisplay.empty();
}

}  // namespace corvane
