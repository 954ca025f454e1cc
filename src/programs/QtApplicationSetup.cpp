#include "programs/QtApplicationSetup.hpp"

#include <QApplication>
#include <QIcon>

#include "platform/qt/QtTerminationSignals.hpp"
#include "ui/qt/LockIconPainter.hpp"

namespace corvane {

std::unique_ptr<QCoreApplication> makeQtApplication(int& argc, char** argv, bool withWindows,
                                                    QtTerminationSignals& termination) {
    std::unique_ptr<QCoreApplication> qt;
    if (withWindows) {
        qt = std::make_unique<QApplication>(argc, argv);
        QGuiApplication::setDesktopFileName("com.brindlewave.corvane");
        QGuiApplication::setWindowIcon(
            QIcon::fromTheme("corvane", LockIconPainter::icon(LockIconColour::green)));
        // Closing the main window only hides it; the tray's quit ends the
        // application.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    } else {
        qt = std::make_unique<QCoreApplication>(argc, argv);
    }
    // A signal is the system ending the session or the user's own kill, not
    // a quit asked of the application: it bypasses the termination policy
    // and close protection on purpose, so a logout is never held up.
    // exit() rather than quit(): with widgets, quit() first asks every window
    // to close, and the main window refuses (it only hides), which would
    // swallow the request.
    termination.onSignal([] { QCoreApplication::exit(0); });
    return qt;
}

}  // namespace corvane
