#pragma once

#include <QWidget>

#include "support/Signal.hpp"

class QLabel;
class QStackedWidget;

namespace corvane {

class ConnectionStatusView;
class ConnectionViewModel;
class Localization;
class MainWindowForms;

// The application's one window: the forms while nobody is logged in, the
// session's status once someone is. Closing it only hides it; the window,
// its model and what was typed survive, and the tray's open action shows
// the same window again. Only the tray's quit ends the application.
class MainWindow final : public QWidget {
  public:
    MainWindow(ConnectionViewModel& model, const Localization& localization,
               QWidget* parent = nullptr);

    MainWindowForms& forms() { return *forms_; }
    ConnectionStatusView& status() { return *status_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showPage();

    ConnectionViewModel& model_;
    QStackedWidget* pages_;
    MainWindowForms* forms_;
    QLabel* loginError_;
    ConnectionStatusView* status_;
    Connection changed_;
};

}  // namespace corvane
