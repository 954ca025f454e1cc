#include "platform/qt/QtApplicationShell.hpp"

#include <QCoreApplication>

namespace corvane {

void QtApplicationShell::becomeAccessory() {
    // A QCoreApplication has no windows; the widget layer additionally turns
    // off quit-on-last-window-closed when it creates the tray.
}

void QtApplicationShell::requestTermination() {
    // exit() rather than quit(): with widgets, quit() first asks every
    // window to close and gives up when one refuses, as the main window
    // does (it only hides); the policy above has already decided.
    if (!policy_ || policy_()) QCoreApplication::exit(0);
}

}  // namespace corvane
