#include "lock/SessionLockObserver.hpp"

#include "platform/ScreenSession.hpp"

namespace corvane {

void SessionLockObserver::start() {
    if (started_) return;
    started_ = true;
    lockEvents_ = screen_.observeLockState([this](bool locked) { lockStateChanged(locked); });
    isLocked_ = false;
    if (report_) report_(unlockedStatus);
}

void SessionLockObserver::lockStateChanged(bool locked) {
    // Set before the report, so whatever the report reaches reads the new state.
    isLocked_ = locked;
    if (report_) report_(locked ? lockedStatus : unlockedStatus);
}

}  // namespace corvane
