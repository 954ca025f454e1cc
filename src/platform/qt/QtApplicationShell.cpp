#include "platform/qt/QtApplicationShell.hpp"

#include <QCoreApplication>

namespace corvane {

void QtApplicationShell::becomeAccessory() {
    // A QCoreApplication has no windows; the widget layer additionally turns
    // off quit-on-last-window-closed when it creates the tray.
}

void QtApplicationShell::requestTermination() {
    if (!policy_ || policy_()) QCoreApplication::quit();
}

}  // namespace corvane
