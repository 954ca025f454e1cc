/*
 * Turns every close request on the window into minimising it.
 */
#include "ui/qt/LockItemWindow.hpp"

#include <QCloseEvent>

namespace corvane {

void LockItemWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    showMinimized();
}

}  // namespace corvane
