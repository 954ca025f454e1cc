#include "lock/LoggingLockCountdownView.hpp"

#include <string>

#include "support/Log.hpp"

namespace corvane {

void LoggingLockCountdownView::show(int secondsShown) {
    if (shown_ == secondsShown) return;
    shown_ = secondsShown;
    logLine("LockCountdownHUD: " + std::to_string(secondsShown));
}

void LoggingLockCountdownView::hide() {
    if (!shown_) return;
    shown_.reset();
    logLine("LockCountdownHUD: oculto");
}

}  // namespace corvane
