#pragma once

#include "ui/qt/QtLockCountdownView.hpp"
#include "ui/qt/QtPrompts.hpp"

namespace corvane {

class Localization;

// What the core asks a desktop session to show before any window exists:
// its questions as dialogs and the countdown as the floating panel. Made
// before the application (which keeps references to both) and gone after it.
struct DesktopViews {
    explicit DesktopViews(const Localization& localization)
        : prompts(localization), countdown(localization) {}

    QtPrompts prompts;
    QtLockCountdownView countdown;
};

}  // namespace corvane
