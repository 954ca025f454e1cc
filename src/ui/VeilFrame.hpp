#pragma once

#include <optional>

#include "ui/ScreenRect.hpp"

namespace corvane {

// Where the dimming veil behind a modal window goes: as large as the parent
// window and at least as large as the content, never larger than the screen,
// centred on the parent (on the screen when there is none) and kept inside
// the screen. `screen` is the parent's screen, else the main one; when no
// screen is known at all a 1200 x 800 area at the origin stands in.
// A negative content size counts as empty.
ScreenRect veilFrame(const std::optional<ScreenRect>& parent,
                     const std::optional<ScreenRect>& screen, int contentWidth, int contentHeight);

}  // namespace corvane
