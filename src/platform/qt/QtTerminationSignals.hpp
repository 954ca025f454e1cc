#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace corvane {

// Turns SIGTERM and SIGINT into a call on the Qt event loop, so the program
// leaves through its destructors (stopping the Bluetooth scan, flushing the
// preferences) and exits 0 instead of dying mid-write. The signals are blocked
// and read from a signalfd: construct this before any thread starts, so every
// thread inherits the blocked mask and none takes the default action.
class QtTerminationSignals {
  public:
    QtTerminationSignals();
    ~QtTerminationSignals();
    QtTerminationSignals(const QtTerminationSignals&) = delete;
    QtTerminationSignals& operator=(const QtTerminationSignals&) = delete;

    // Needs the Qt application object; `handler` runs on its thread.
    void onSignal(std::function<void()> handler);

  private:
    int fd_ = -1;
    std::function<void()> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace corvane
