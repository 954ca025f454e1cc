/*
 * Builds three input pages (login, account creation and pairing code) in a stack that shows one at
 * a time. Each submit click, or Return in the page's last field, calls the connection view model
 * with the fields' text as it is at that moment. The pages go into the stack in the order of the
 * Form enum, so a Form value is used directly as the stack index. Link buttons switch pages
 * through showForm, which dismisses the model's login error only when the page really changes.
 * Fields get object names, and clearPasswords finds them by those names.
 */
#include "ui/qt/MainWindowForms.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/ConnectionViewModel.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {
namespace {

// A flat button drawn as underlined text in the palette's link colour, with a pointing-hand
// cursor. Its object name lets other code find it with findChild.
QPushButton* linkButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet("color: palette(link); text-decoration: underline; border: none;");
    return button;
}

QPushButton* submitButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setDefault(true);
    return button;
}

// Reads the field's current text and converts it to std::string with QString::toStdString, which
// encodes it as UTF-8.
std::string typed(const QLineEdit* field) {
    return field->text().toStdString();
}

}  // namespace

MainWindowForms::MainWindowForms(ConnectionViewModel& model, const Localization& l10n,
                                 QWidget* parent)
    : QWidget(parent), model_(model), forms_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of these three calls must match Form: login is index 0, registration 1 and
    // pairingCode 2. Reordering them would make showForm and current() name the wrong page.
    forms_->addWidget(loginForm(l10n));
    forms_->addWidget(registrationForm(l10n));
    forms_->addWidget(pairingCodeForm(l10n));
    layout->addWidget(forms_);
}

void MainWindowForms::showForm(Form form) {
    // Compares with the page on screen before switching, so asking for the page already shown
    // keeps its error visible.
    if (form != current()) model_.dismissLoginError();
    forms_->setCurrentIndex(static_cast<int>(form));
}

MainWindowForms::Form MainWindowForms::current() const {
    // The stack always holds the three pages added in the constructor, so the index maps back onto
    // a valid Form.
    return static_cast<Form>(forms_->currentIndex());
}

void MainWindowForms::clearPasswords() {
    // Each name must match a field built by one of the form builders, because the findChild result
    // is dereferenced without a check. The email and name fields keep their text.
    for (const char* name : {"login.password", "register.password", "register.passwordConfirm"})
        findChild<QLineEdit*>(name)->clear();
}

QLineEdit* MainWindowForms::field(const QString& placeholder, const char* name, bool secret) {
    // Created with this as parent; addRow then moves it onto the page whose layout it joins.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    // Secret fields show mask characters instead of the typed text.
    if (secret) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QWidget* MainWindowForms::loginForm(const Localization& l10n) {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The same localized key gives both the placeholder and the row label.
    auto* email = field(qtText(l10n, L10nKey("connection.field.email")), "login.email");
    auto* password =
        field(qtText(l10n, L10nKey("connection.field.password")), "login.password", true);
    auto* submit =
        submitButton(qtText(l10n, L10nKey("connection.button.login")), "login.submit", page);
    form->addRow(qtText(l10n, L10nKey("connection.field.email")), email);
    form->addRow(qtText(l10n, L10nKey("connection.field.password")), password);
    form->addRow(submit);
    auto* toRegister =
        linkButton(qtText(l10n, L10nKey("connection.toggle.no_account")), "login.toRegister", page);
    auto* toCode = linkButton(qtText(l10n, L10nKey("connection.pairing_code.toggle_to_code")),
                              "login.toPairingCode", page);
    form->addRow(toRegister);
    form->addRow(toCode);

    // Captures the widget pointers, not their text, so each call reads what is typed at that
    // moment. Both the button and Return in the password field use this lambda; Return in the
    // email field does not submit.
    const auto login = [this, email, password] { model_.login(typed(email), typed(password)); };
    QObject::connect(submit, &QPushButton::clicked, this, login);
    QObject::connect(password, &QLineEdit::returnPressed, this, login);
    QObject::connect(toRegister, &QPushButton::clicked, this,
                     [this] { showForm(Form::registration); });
    QObject::connect(toCode, &QPushButton::clicked, this, [this] { showForm(Form::pairingCode); });
    return page;
}

QWidget* MainWindowForms::registrationForm(const Localization& l10n) {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    auto* name = field(qtText(l10n, L10nKey("connection.field.name")), "register.name");
    auto* email = field(qtText(l10n, L10nKey("connection.field.email")), "register.email");
    auto* password =
        field(qtText(l10n, L10nKey("connection.field.password")), "register.password", true);
    auto* confirm = field(qtText(l10n, L10nKey("connection.field.password_confirm")),
                          "register.passwordConfirm", true);
    auto* submit =
        submitButton(qtText(l10n, L10nKey("connection.button.register")), "register.submit", page);
    form->addRow(qtText(l10n, L10nKey("connection.field.name")), name);
    form->addRow(qtText(l10n, L10nKey("connection.field.email")), email);
    form->addRow(qtText(l10n, L10nKey("connection.field.password")), password);
    form->addRow(qtText(l10n, L10nKey("connection.field.password_confirm")), confirm);
    form->addRow(submit);
    auto* toLogin = linkButton(qtText(l10n, L10nKey("connection.toggle.have_account")),
                               "register.toLogin", page);
    form->addRow(toLogin);

    // The confirmation is passed on together with the password and is not compared here.
    const auto create = [this, name, email, password, confirm] {
        model_.registerAccount(typed(name), typed(email), typed(password), typed(confirm));
    };
    QObject::connect(submit, &QPushButton::clicked, this, create);
    // Only Return in the confirmation field submits; Return in the earlier fields does nothing.
    QObject::connect(confirm, &QLineEdit::returnPressed, this, create);
    QObject::connect(toLogin, &QPushButton::clicked, this, [this] { showForm(Form::login); });
    return page;
}

QWidget* MainWindowForms::pairingCodeForm(const Localization& l10n) {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // Word wrap lets a long hint take several lines instead of widening the form.
    auto* hint = new QLabel(qtText(l10n, L10nKey("connection.pairing_code.hint")), page);
    hint->setWordWrap(true);
    auto* code = field(qtText(l10n, L10nKey("connection.pairing_code.field")), "pairing.code");
    auto* submit = submitButton(qtText(l10n, L10nKey("connection.pairing_code.button")),
                                "pairing.submit", page);
    form->addRow(hint);
    form->addRow(qtText(l10n, L10nKey("connection.pairing_code.field")), code);
    form->addRow(submit);
    auto* toLogin = linkButton(qtText(l10n, L10nKey("connection.pairing_code.toggle_to_password")),
                               "pairing.toLogin", page);
    form->addRow(toLogin);

    // Return in the code field and the submit button both send the code as it is typed.
    const auto redeem = [this, code] { model_.redeemPairingCode(typed(code)); };
    QObject::connect(submit, &QPushButton::clicked, this, redeem);
    QObject::connect(code, &QLineEdit::returnPressed, this, redeem);
    QObject::connect(toLogin, &QPushButton::clicked, this, [this] { showForm(Form::login); });
    return page;
}

}  // namespace corvane
