#pragma once

namespace corvane {

// What the toolkit does for the lock popover's actions: its windows.
class LockPopoverHost {
  public:
    virtual ~LockPopoverHost() = default;
    virtual void closePopover() = 0;
    // Brings the application to the front and raises the main window it
    // remembers, else its first visible window, else its first window;
    // with no window at all nothing more happens.
    virtual void bringMainWindowForward() = 0;
};

}  // namespace corvane
