#pragma once

#include "demo/Demo.hpp"

namespace corvane {

// `corvane --demo` on a desktop: the application on simulated hardware and
// the real clock, with the tray (or its window), the main window, the
// dialogs and the countdown panel, against the reference service on a
// loopback port of its own. It starts ready to watch: an account made and
// logged in, a simulated phone paired and on the desk, the main window on
// the session's status; the demo phone window then moves the phone. It runs
// until the tray's quit, closing the demo phone window, or SIGTERM/SIGINT.
class DesktopDemo {
  public:
    explicit DesktopDemo(Demo::Options options) : options_(std::move(options)) {}
    // Needs the QApplication made (and the termination signals caught);
    // returns the process exit code.
    int run();

  private:
    Demo::Options options_;
};

}  // namespace corvane
