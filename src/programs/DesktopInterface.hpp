#pragma once

#include "ui/ConnectionViewModel.hpp"
#include "ui/qt/MainWindow.hpp"
#include "ui/qt/QtLockTrayItem.hpp"

namespace corvane {

class Application;

// What a desktop session shows of the application: the lock item in the
// tray (or its window where no tray runs) and the main window, each bound
// to its model on the application's services.
class DesktopInterface {
  public:
    explicit DesktopInterface(Application& app);

    // Shows the lock item and the main window: at the login page when
    // nobody is logged in, else at the session's status. Someone who starts
    // the application from the desktop's menu expects to see it; closing
    // the window leaves the lock item running.
    void start();

    // The main window's model, for a caller that fills the window's forms
    // as a person would (the demo's owner signs up through it).
    ConnectionViewModel& model() { return model_; }

  private:
    ConnectionViewModel model_;
    MainWindow window_;
    QtLockTrayItem tray_;
};

}  // namespace corvane
