/*
 * Stacks two pages: index 0 is the logged-out page (heading, forms and message line) and index 1
 * is the status view. The model's changed signal drives both pages. A login change clears typed
 * passwords and switches page, a new error message updates the line, and every change refreshes
 * the status view. The constructor fills the line and picks the page once, so the window starts in
 * step with the model.
 */
#include "ui/qt/MainWindow.hpp"

#include <QCloseEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/ConnectionViewModel.hpp"
#include "ui/qt/ConnectionStatusView.hpp"
#include "ui/qt/MainWindowForms.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {

MainWindow::MainWindow(ConnectionViewModel& model, const Localization& l10n, QWidget* parent)
    : QWidget(parent), model_(model), pages_(new QStackedWidget(this)) {
    setObjectName("mainWindow");
    setWindowTitle(qtText(l10n, L10nKey("mainwindow.title")));

    auto* loggedOut = new QWidget(this);
    auto* loggedOutLayout = new QVBoxLayout(loggedOut);
    auto* heading = new QLabel(qtText(l10n, L10nKey("mainwindow.title")), loggedOut);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    heading->setFont(big);
    loggedOutLayout->addWidget(heading);
    forms_ = new MainWindowForms(model, l10n, loggedOut);
    loggedOutLayout->addWidget(forms_);
    // The line under the form doubles as progress line and error message.
    loginError_ = new QLabel(loggedOut);
    loginError_->setObjectName("loginError");
    loginError_->setWordWrap(true);
    loggedOutLayout->addWidget(loginError_);
    loggedOutLayout->addStretch(1);

    status_ = new ConnectionStatusView(model, l10n, this);
    pages_->addWidget(loggedOut);
    pages_->addWidget(status_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    setMinimumWidth(380);

    changed_ = model_.changed.connect([this](ConnectionViewModel::Field field) {
        if (field == ConnectionViewModel::Field::isLoggedIn) {
            // Passwords are cleared only on login. A logout keeps what is in the forms.
            if (model_.isLoggedIn()) forms_->clearPasswords();
            showPage();
        }
        if (field == ConnectionViewModel::Field::loginErrorMessage)
            loginError_->setText(QString::fromStdString(model_.loginErrorMessage()));
        // Runs for every field, whether or not the status view shows it.
        status_->refresh();
    });
    loginError_->setText(QString::fromStdString(model_.loginErrorMessage()));
    showPage();
}

void MainWindow::showPage() {
    pages_->setCurrentIndex(model_.isLoggedIn() ? 1 : 0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    hide();
    // Ignoring the event keeps the widget alive. hide() is all the close does.
    event->ignore();
}

}  // namespace corvane
