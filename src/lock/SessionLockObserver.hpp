#pragma once

#include <functional>
#include <string_view>

#include "support/Signal.hpp"

namespace corvane {

class ScreenSession;

// Keeps one fact for the rest of the application: whether the screen is
// locked right now, as the session's lock and unlock events tell it. Every
// event is reported to the service as the desktop's lock status ("locked",
// "unlocked"), also one that repeats the current state. It starts from
// unlocked whatever the screen shows, since only events are trusted.
// Main thread only.
class SessionLockObserver {
  public:
    // Receives "locked" or "unlocked"; joined to the service's status report.
    using StatusReport = std::function<void(std::string_view status)>;

    static constexpr std::string_view lockedStatus = "locked";
    static constexpr std::string_view unlockedStatus = "unlocked";

    SessionLockObserver(ScreenSession& screen, StatusReport report)
        : screen_(screen), report_(std::move(report)) {}
    SessionLockObserver(const SessionLockObserver&) = delete;
    SessionLockObserver& operator=(const SessionLockObserver&) = delete;

    // Starts listening and reports "unlocked"; later calls do nothing.
    void start();

    bool isLocked() const { return isLocked_; }

  private:
    void lockStateChanged(bool locked);

    ScreenSession& screen_;
    StatusReport report_;
    Connection lockEvents_;
    bool started_ = false;
    bool isLocked_ = false;
};

}  // namespace corvane
