#pragma once

#include <QWidget>

class QLineEdit;
class QStackedWidget;

namespace corvane {

class ConnectionViewModel;
class Localization;

// The main window while nobody is logged in: the login form, the form that
// creates an account and the pairing-code form, one at a time. Typed text
// stays in the fields whatever the service answers, so a mistake is fixed
// rather than typed again.
class MainWindowForms final : public QWidget {
  public:
    MainWindowForms(ConnectionViewModel& model, const Localization& localization,
                    QWidget* parent = nullptr);

    enum class Form { login, registration, pairingCode };
    void showForm(Form form);
    Form current() const;
    // After a login the passwords leave the fields.
    void clearPasswords();

  private:
    QWidget* loginForm(const Localization& l10n);
    QWidget* registrationForm(const Localization& l10n);
    QWidget* pairingCodeForm(const Localization& l10n);
    QLineEdit* field(const QString& placeholder, const char* name, bool secret = false);

    ConnectionViewModel& model_;
    QStackedWidget* forms_;
};

}  // namespace corvane
