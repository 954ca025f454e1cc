#include "programs/DesktopInterface.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include "app/Application.hpp"
#include "ui/qt/ConnectionStatusView.hpp"

namespace corvane {

DesktopInterface::DesktopInterface(Application& app)
    : model_(Application::kTargetType, app.connectionViewModelCollaborators()),
      window_(model_, app.localization()),
      tray_([&app](LockPopoverHost& host) { return app.lockMenuCollaborators(host); }, &window_,
            QSystemTrayIcon::isSystemTrayAvailable()) {
    window_.status().followPairedPhone(tray_.model());
}

void DesktopInterface::start() {
    tray_.start();
    if (model_.isLoggedIn()) return;
    window_.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_.move(frame.topLeft());
    }
    window_.show();
    window_.raise();
    window_.activateWindow();
}

}  // namespace corvane
