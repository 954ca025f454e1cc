#pragma once

#include <string_view>

namespace corvane::settings {

// Standard preferences of the application shell.
inline constexpr std::string_view pendingPushToken = "corvane.pendingPushToken";

}  // namespace corvane::settings
