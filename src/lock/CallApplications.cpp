#include "lock/CallApplications.hpp"

#include <algorithm>

namespace corvane {

std::span<const CallApplication> callApplications() {
    static const std::vector<CallApplication> table = {
        {"us.zoom.xos", {"us.zoom.Zoom", "Zoom", "zoom", "zoom-client_zoom-client"}},
        // The classic client; the newer one runs on Linux only as the community
        // client below.
        {"com.microsoft.teams", {"com.microsoft.Teams", "teams"}},
        {"com.microsoft.teams2",
         {"com.github.IsmaelMartinez.teams_for_linux", "teams-for-linux",
          "teams-for-linux_teams-for-linux"}},
        {"com.cisco.webexmeetingsapp", {}},
        // Webex's Linux application is the successor of this one (meetings
        // included).
        {"Cisco-Systems.Spark", {"webex", "Webex", "CiscoCollabHost"}},
        {"com.skype.skype", {"com.skype.Client", "skypeforlinux", "skype_skype"}},
        {"com.apple.FaceTime", {}},
        {"com.tinyspeck.slackmacgap", {"com.slack.Slack", "slack", "slack_slack"}},
        {"com.hnc.Discord", {"com.discordapp.Discord", "discord", "Discord", "discord_discord"}},
        // Chromium is Chrome as distributions ship it; a call in the browser
        // looks the same in both.
        {"com.google.Chrome",
         {"google-chrome", "chrome", "org.chromium.Chromium", "chromium", "chromium-browser",
          "chromium_chromium"}},
        {"com.apple.Safari", {}},
        {"com.microsoft.edgemac", {"com.microsoft.Edge", "microsoft-edge", "msedge"}},
        {"org.mozilla.firefox", {"firefox", "firefox-esr", "firefox_firefox"}},
    };
    return table;
}

bool isCallApplicationId(std::string_view applicationId) {
    return std::ranges::any_of(callApplications(), [&](const CallApplication& app) {
        return app.bundleIdentifier == applicationId ||
               std::ranges::find(app.linuxApplicationIds, applicationId) !=
                   app.linuxApplicationIds.end();
    });
}

}  // namespace corvane
