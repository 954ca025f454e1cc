#pragma once

#include <QApplication>
#include <QWidget>
#include <memory>
#include <ostream>

#include "UiFixture.hpp"
#include "ui/ConnectionViewModel.hpp"
#include "ui/LockMenuModel.hpp"

// Readable failures for the Qt values the tests compare.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << '(' << point.x() << ", " << point.y() << ')';
}

namespace corvane::testing {

// The models' fixture with a QApplication under it. The application is made
// once for the whole program and never destroyed: Qt allows one per process
// and widgets of a failed test may still hold on to it.
class QtUiFixture : public UiFixture {
  protected:
    static void SetUpTestSuite() {
        if (QApplication::instance()) return;
        static int argc = 1;
        static char name[] = "ui_qt_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    std::unique_ptr<ConnectionViewModel> connectionModel(const Localization& localization) {
        return std::make_unique<ConnectionViewModel>(
            "pro",
            ConnectionViewModel::Collaborators{notifications, defaults, localization, auth, config,
                                               starter, sessionPassword, closeProtection});
    }
    LockMenuModel::Collaborators lockMenu(LockPopoverHost& host, const Localization& localization) {
        return {notifications,  defaults,        localization, config,
                remoteRequests, closeProtection, host};
    }
    void post(std::string_view name, NotificationPayload payload = {}) {
        notifications.post(name, nullptr, payload);
    }
};

}  // namespace corvane::testing
