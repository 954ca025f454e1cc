#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace corvane {

// An application whose presence counts as a possible call, under the
// bundle identifier it has on the phone's companion platform and the ids
// it runs under on Linux: its Flatpak id, the desktop-file ids distributions
// and vendors install it under (without ".desktop", Snap's "<snap>_<app>"
// included) and its executable's base name.
struct CallApplication {
    std::string_view bundleIdentifier;
    std::vector<std::string_view> linuxApplicationIds;
};

// The fixed table of call applications, built on first use and kept.
std::span<const CallApplication> callApplications();

// Whether a running application id names a call application. Matching is
// exact (case-sensitive, whole id) against every identifier of the table.
bool isCallApplicationId(std::string_view applicationId);

}  // namespace corvane
