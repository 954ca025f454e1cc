#pragma once

#include <QCoreApplication>
#include <memory>

namespace corvane {

class QtTerminationSignals;

// The Qt application object of a corvane process, the real one or the
// demo: with a desktop (`withWindows`) the widgets' application, named by
// the desktop entry, with the lock icon, and kept running when its last
// window closes; without one a core application. SIGTERM and SIGINT, read
// through `termination` (made before any thread starts), end its event loop
// with status 0.
std::unique_ptr<QCoreApplication> makeQtApplication(int& argc, char** argv, bool withWindows,
                                                    QtTerminationSignals& termination);

}  // namespace corvane
