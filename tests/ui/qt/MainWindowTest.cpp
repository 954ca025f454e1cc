// The main window bound to the connection view model against the reference
// service: logging in by typing into the form, the forms' errors keeping
// what was typed, and closing that only hides.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "QtUiFixture.hpp"
#include "ui/qt/ConnectionStatusView.hpp"
#include "ui/qt/MainWindow.hpp"
#include "ui/qt/MainWindowForms.hpp"

namespace corvane::testing {
namespace {

class MainWindowTest : public QtUiFixture {
  protected:
    // An account on the service, and nobody logged in on this desktop.
    MainWindowTest() {
        // The account is registered and then logged out, so each test starts on the login page
        // with the account existing on the service.
        auth.registerAccount("Ana", kEmail, kPassword, [](AuthService::Outcome) {});
        loop.runUntilIdle();
        auth.logout();
        loop.runUntilIdle();
        // Clearing the recorded requests lets a refused form's test tell whether that form itself
        // reached the service.
        http.requests.clear();
    }

    template <typename W>
    W* child(const char* name) {
        // A missing widget is reported as a failure naming it, then null is returned.
        auto* widget = window.findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void type(const char* field, const QString& text) {
        // keyClicks types one character at a time, going through the line edit's editing path as a
        // user would.
        QTest::keyClicks(child<QLineEdit>(field), text);
    }
    void click(const char* button) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        // Running the loop after each click lets service replies and model updates settle before
        // the next check.
        loop.runUntilIdle();
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    // isVisibleTo asks whether the status view would show inside this window, whatever the
    // window's own state on screen.
    bool showsStatus() { return window.status().isVisibleTo(&window); }

    // The model is declared before the window because members are built in order and the window
    // holds a reference to it.
    std::unique_ptr<ConnectionViewModel> model = connectionModel(l10n);
    MainWindow window{*model, l10n};
};

TEST_F(MainWindowTest, LoggingInThroughTheFormShowsTheSession) {
    window.show();
    ASSERT_FALSE(model->isLoggedIn());
    EXPECT_FALSE(showsStatus()) << "nobody logged in: the login page";
    EXPECT_EQ(window.forms().current(), MainWindowForms::Form::login);

    type("login.email", kEmail);
    type("login.password", kPassword);
    click("login.submit");

    ASSERT_TRUE(model->isLoggedIn());
    EXPECT_TRUE(showsStatus());
    EXPECT_EQ(label("userName"), "Ana");
    EXPECT_EQ(label("loginError"), "");
    // Logging in starts the services, here with the single target type "pro".
    EXPECT_EQ(starter.targetTypes, std::vector<std::string>{"pro"}) << "the services start";
    EXPECT_EQ(label("statusMessage"), "Looking for your phone…");
    EXPECT_EQ(label("registered"), "No");
    EXPECT_TRUE(child<QLineEdit>("login.password")->text().isEmpty())
        << "the password does not stay in the field after a login";

    // Registration shows "Yes" only once the starter's answer arrives.
    starter.answer(true);
    EXPECT_EQ(label("registered"), "Yes");
    post(notification::proximityChanged,
         NotificationPayload().set(payload::state, ProximityState::near));
    // A smoothed -58.4 is shown rounded as "-58 dBm"; the raw -61 is not what the label shows.
    post(notification::rssiUpdated,
         NotificationPayload().set(payload::rssi, -58.4).set(payload::rawRssi, -61.0));
    EXPECT_EQ(label("presence"), "Near");
    EXPECT_EQ(label("rssi"), "-58 dBm");

    click("logout");
    EXPECT_FALSE(showsStatus()) << "a logout returns to the forms";
    // A logout clears the session but keeps the e-mail typed into the login form.
    EXPECT_EQ(child<QLineEdit>("login.email")->text(), kEmail);
}

// A form the service or the view model turns down: the message under the
// form, the same page, and everything typed still there.
struct RefusedCase {
    const char* name;
    MainWindowForms::Form form;
    // Pairs of field object name and text typed into it, checked again after the refusal.
    std::vector<std::pair<const char*, QString>> fields;
    const char* submit;
    const char* message;
    // Whether any HTTP request was sent: false where the refusal comes from a local check.
    bool sent;
};

class MainWindowRefusedTest : public MainWindowTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MainWindowRefusedTest, ShowsWhyAndKeepsWhatWasTyped) {
    const auto& row = GetParam();
    window.show();
    window.forms().showForm(row.form);
    for (const auto& [field, text] : row.fields) type(field, text);
    click(row.submit);

    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_FALSE(showsStatus());
    EXPECT_EQ(window.forms().current(), row.form);
    EXPECT_EQ(label("loginError"), row.message);
    // The request list was cleared in the constructor, so any entry here came from this submit.
    EXPECT_EQ(!http.requests.empty(), row.sent);
    for (const auto& [field, text] : row.fields)
        EXPECT_EQ(child<QLineEdit>(field)->text(), text) << field;
}

// EmptyPassword is sent and refused by the service, whose message is shown. The mismatched
// confirmation never leaves the form. Pairing codes with spaces or letters are still sent, and the
// service refuses them.
INSTANTIATE_TEST_SUITE_P(
    Forms, MainWindowRefusedTest,
    ::testing::Values(RefusedCase{"WrongPassword",
                                  MainWindowForms::Form::login,
                                  {{"login.email", "ana@example.com"},
                                   {"login.password", "wrong horse"}},
                                  "login.submit",
                                  "wrong e-mail or password",
                                  true},
                      RefusedCase{"EmptyPassword",
                                  MainWindowForms::Form::login,
                                  {{"login.email", "ana@example.com"}},
                                  "login.submit",
                                  "\"password\" is required",
                                  true},
                      RefusedCase{"ConfirmationDiffers",
                                  MainWindowForms::Form::registration,
                                  {{"register.name", "Bea"},
                                   {"register.email", "bea@example.com"},
                                   {"register.password", "one secret"},
                                   {"register.passwordConfirm", "another secret"}},
                                  "register.submit",
                                  "The two passwords do not match.",
                                  false},
                      RefusedCase{"UnknownPairingCode",
                                  MainWindowForms::Form::pairingCode,
                                  {{"pairing.code", " 000000 "}},
                                  "pairing.submit",
                                  "the pairing code is unknown, used or expired",
                                  true},
                      RefusedCase{"LettersInThePairingCode",
                                  MainWindowForms::Form::pairingCode,
                                  {{"pairing.code", " 4x8-9Q1 "}},
                                  "pairing.submit",
                                  "the pairing code is unknown, used or expired",
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TheLinksSwitchBetweenTheForms) {
    window.show();
    click("login.toRegister");
    EXPECT_EQ(window.forms().current(), MainWindowForms::Form::registration);
    click("register.toLogin");
    click("login.toPairingCode");
    EXPECT_EQ(window.forms().current(), MainWindowForms::Form::pairingCode);
    click("pairing.toLogin");
    EXPECT_EQ(window.forms().current(), MainWindowForms::Form::login);
}

// The first submit has an empty confirmation against a typed password, so it gets the mismatch
// message; switching forms clears it, and the same submit shows it again.
TEST_F(MainWindowTest, AnotherFormStartsWithoutTheLastMessage) {
    window.show();
    window.forms().showForm(MainWindowForms::Form::registration);
    type("register.password", "one secret");
    click("register.submit");
    const QString mismatch = label("loginError");
    ASSERT_FALSE(mismatch.isEmpty());
    click("register.toLogin");
    EXPECT_EQ(label("loginError"), "") << "a mismatch under the login form would mislead";
    click("login.toRegister");
    click("register.submit");
    EXPECT_EQ(label("loginError"), mismatch) << "the same mistake is told again";
}

TEST_F(MainWindowTest, ClosingHidesTheWindowAndKeepsWhatItHolds) {
    window.show();
    type("login.email", kEmail);
    // close() returns false because the close is refused, yet the window is hidden and keeps its
    // fields.
    EXPECT_FALSE(window.close()) << "the close is refused";
    EXPECT_TRUE(window.isHidden());
    window.show();
    EXPECT_EQ(child<QLineEdit>("login.email")->text(), kEmail);
}

}  // namespace
}  // namespace corvane::testing
