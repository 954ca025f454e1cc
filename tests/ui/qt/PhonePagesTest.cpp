// The main window's phone pages bound to the models against the reference
// service: the list of the account's phones, following another one,
// deleting one after the question, a change that fails, and the paired
// phone's detail with the age of its figures.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "QtUiFixture.hpp"
#include "ui/qt/ConnectionStatusView.hpp"
#include "ui/qt/MainWindow.hpp"

namespace corvane::testing {
namespace {

using Page = ConnectionStatusView::Page;

// Builds the main window on a connection model over the fixture's service and scripted prompts,
// then moves between pages by clicking buttons the way a user would.
class PhonePagesTest : public QtUiFixture {
  protected:
    // Logged in with two phones on the account, the first one followed.
    PhonePagesTest() {
        signedUpAndRegistered();
        phonePaired(fullStatus());
        workPhone = secondPhone({{"custom_name", "Work phone"}});
        // The model is made only after the account and phones exist, and the window only after the
        // model it shows.
        model = connectionModel(l10n);
        window = std::make_unique<MainWindow>(*model, l10n);
        // The window gets the fixture's scripted prompts and the virtual loop as its clock, so
        // questions are answered from prompts.confirmAnswers and ages follow loop.advance.
        window->status().setPrompts(prompts);
        window->status().setClock(loop);
        // Posting kPhone as the peripheral UUID marks the first phone as the followed one, which
        // is why its button reads In use.
        post(notification::peripheralUUIDChanged,
             NotificationPayload().set(payload::peripheralUUID, std::string(kPhone)));
        window->show();
    }

    template <typename W>
    W* child(const QString& name) {
        // findChild searches the whole window tree by object name; a miss records a failure naming
        // the widget but still returns null and lets the test go on.
        auto* widget = window->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QWidget* phoneRow(std::int64_t id) {
        // Rows are named after the phone's id, e.g. mobile.42 for id 42.
        return child<QWidget>(QStringLiteral("mobile.%1").arg(id));
    }
    QPushButton* button(std::int64_t id, const char* which) {
        QWidget* row = phoneRow(id);
        // Null when the row is missing, so click's assertion reports it instead of a crash.
        return row ? row->findChild<QPushButton*>(which) : nullptr;
    }
    void click(QPushButton* button) {
        // ASSERT in a void helper returns only from this helper, not from the calling test.
        ASSERT_NE(button, nullptr);
        // A disabled button would ignore the click without a sound; checking first turns that into
        // a failure naming the button.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QPushButton* backOf(const char* page) {
        auto* widget = child<QWidget>(page);
        return widget ? widget->findChild<QPushButton*>("back") : nullptr;
    }
    // The page's contents arrive through the virtual loop, so the page is checked only after the
    // loop runs idle.
    void openPhones() {
        click(child<QPushButton>("phones"));
        loop.runUntilIdle();
        ASSERT_EQ(window->status().page(), Page::phones);
    }
    // The names the list shows, in order.
    QStringList rowNames() {
        QStringList names;
        // Labels hidden from the window are skipped, so only names a user could see are listed.
        for (auto* label : child<QWidget>("mobiles")->findChildren<QLabel*>("name"))
            if (label->isVisibleTo(window.get())) names << label->text();
        return names;
    }

    std::int64_t workPhone = 0;
    // Looked up from the model's first phone on each call, unlike workPhone, which is kept from
    // what secondPhone returned.
    std::int64_t anaPhone() { return model->phones().mobiles().at(0).id; }
    std::unique_ptr<ConnectionViewModel> model;
    std::unique_ptr<MainWindow> window;
};

TEST_F(PhonePagesTest, ListsTheAccountsPhonesAndUseThisMovesThePairing) {
    openPhones();
    EXPECT_EQ(rowNames(), (QStringList{"Ana's phone", "Work phone"}));
    EXPECT_EQ(button(anaPhone(), "useThis")->text(), "In use");
    EXPECT_FALSE(button(anaPhone(), "useThis")->isEnabled());
    EXPECT_EQ(button(workPhone, "useThis")->text(), "Use this");

    click(button(workPhone, "useThis"));
    // Checked right after the click, before the loop runs, while the request is still pending: the
    // row shows busy and the other changes are blocked.
    EXPECT_TRUE(phoneRow(workPhone)->findChild<QLabel*>("busy")->isVisibleTo(window.get()));
    EXPECT_FALSE(button(anaPhone(), "delete")->isEnabled()) << "one change at a time";
    EXPECT_FALSE(button(workPhone, "useThis")->isEnabled());
    loop.runUntilIdle();

    EXPECT_FALSE(phoneRow(workPhone)->findChild<QLabel*>("busy")->isVisibleTo(window.get()));
    EXPECT_EQ(button(workPhone, "useThis")->text(), "In use");
    EXPECT_EQ(button(anaPhone(), "useThis")->text(), "Use this");
    EXPECT_TRUE(button(anaPhone(), "useThis")->isEnabled());
    // The change reaches the central too: its last configuration carries the second phone's UUID.
    ASSERT_FALSE(target.configurations.empty());
    EXPECT_EQ(target.configurations.back().uuid, kSecondPhone) << "the central follows it";

    click(backOf("mobiles"));
    EXPECT_EQ(window->status().page(), Page::status);
}

TEST_F(PhonePagesTest, DeleteAsksFirstAndRemovesOnlyWhenConfirmed) {
    openPhones();
    click(button(workPhone, "delete"));  // nothing scripted: the question is declined
    loop.runUntilIdle();
    // The question was asked once even though it was declined, and both rows remain.
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].title, "Delete this phone?");
    EXPECT_TRUE(prompts.confirmations[0].body.starts_with("Work phone")) << "names the phone";
    EXPECT_EQ(rowNames(), (QStringList{"Ana's phone", "Work phone"}));

    // The next confirm is answered yes.
    prompts.confirmAnswers = {true};
    click(button(workPhone, "delete"));
    loop.runUntilIdle();
    EXPECT_EQ(rowNames(), QStringList{"Ana's phone"});
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("mobile.%1").arg(workPhone)), nullptr);
    std::vector<PairedMobileDevice> left;
    // Asks the service directly rather than the model, to check the deletion reached it.
    config.listMobiles([&](std::vector<PairedMobileDevice> phones) { left = std::move(phones); });
    loop.runUntilIdle();
    ASSERT_EQ(left.size(), 1u) << "gone from the service too";
    EXPECT_EQ(left[0].blePeripheralUUID, kPhone);
}

TEST_F(PhonePagesTest, AFailedChangeShowsWhyAndKeepsTheList) {
    openPhones();
    // Only the set_paired_mobile request times out; every other request still reaches the service,
    // so the list loads normally.
    http.responder = [this](const HttpRequest& request) {
        if (request.url.find("set_paired_mobile") != std::string::npos)
            return HttpResult(HttpError{HttpError::Kind::timedOut, "scripted"});
        return HttpResult(service.handle(request));
    };
    auto* error = child<QLabel>("mobiles.error");
    EXPECT_FALSE(error->isVisibleTo(window.get()));
    click(button(workPhone, "useThis"));
    loop.runUntilIdle();
    EXPECT_TRUE(error->isVisibleTo(window.get()));
    EXPECT_EQ(error->text(),
              "Could not switch to that phone: the Corvane service did not answer. Try again.");
    EXPECT_EQ(rowNames(), (QStringList{"Ana's phone", "Work phone"}));
    // The failed change leaves the pairing as it was: the second phone is still not in use.
    EXPECT_EQ(button(workPhone, "useThis")->text(), "Use this");
    EXPECT_TRUE(button(workPhone, "useThis")->isEnabled()) << "free for another try";
}

TEST_F(PhonePagesTest, ALongNameIsCutShortAndShownWholeInItsTooltip) {
    std::string longName;
    while (longName.size() < 190) longName += "the phone with the longest name ";
    secondPhone({{"custom_name", longName}});
    openPhones();
    auto* name = phoneRow(workPhone)->findChild<QLabel*>("name");
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // The tooltip keeps the full 192 characters that the label cuts short.
    EXPECT_EQ(name->toolTip().toStdString(), longName);
    EXPECT_EQ(phoneRow(anaPhone())->findChild<QLabel*>("name")->toolTip(), "") << "short: whole";
    // Each level of the layout learns of its children's new sizes on a
    // turn of the event loop of its own.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_LT(window->sizeHint().width(), 640) << "the window does not grow to fit the name";
}

TEST_F(PhonePagesTest, SaysWhileLoadingAndWhenTheAccountHasNoPhones) {
    // Clicked without running the loop, so the loading text is read before the list arrives.
    click(child<QPushButton>("phones"));
    auto* status = child<QLabel>("mobiles.status");
    EXPECT_EQ(status->text(), "Loading your phones…");
    loop.runUntilIdle();
    EXPECT_FALSE(status->isVisibleTo(window.get()));

    // Both phones are deleted through the service; the page is then left and reopened so the list
    // is fetched again, now empty.
    for (const auto id : {anaPhone(), workPhone}) config.deleteMobile(id, {});
    loop.runUntilIdle();
    click(backOf("mobiles"));
    openPhones();
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_TRUE(status->isVisibleTo(window.get()));
    EXPECT_EQ(status->text(),
              "No phones on your account yet. Sign in to Corvane on your phone to add it.");
}

TEST_F(PhonePagesTest, ThePairedPhoneRowOpensItsDetailWithTheAgeOfItsFigures) {
    // This button sits on the status page's paired-phone row, reachable without opening the phones
    // page.
    auto* open = child<QPushButton>("pairedPhone.open");
    EXPECT_EQ(open->toolTip(), "Show the phone's details");
    // Moving the virtual clock 5 minutes before opening makes the age read 5 min.
    loop.advance(std::chrono::minutes(5));
    click(open);
    loop.runUntilIdle();
    ASSERT_EQ(window->status().page(), Page::phoneDetail);
    auto* detail = child<QWidget>("phoneDetail");
    const auto text = [&](const char* name) { return detail->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("title"), "Ana's phone");
    EXPECT_EQ(text("battery"), "80% ⚡");
    EXPECT_EQ(text("appVersion"), "2.3.1");
    EXPECT_EQ(text("systemVersion"), "18.1");
    EXPECT_EQ(text("updated"), "Updated 5 min ago");
    // At 5 minutes the staleness hint stays hidden.
    EXPECT_FALSE(detail->findChild<QLabel*>("staleHint")->isVisibleTo(window.get()));

    click(backOf("phoneDetail"));
    EXPECT_EQ(window->status().page(), Page::status);
    loop.advance(std::chrono::hours(2));
    click(open);
    loop.runUntilIdle();
    // The age is now 2 h 5 min, shown in whole hours as 2 h; at this age the staleness hint shows.
    EXPECT_EQ(text("updated"), "Updated 2 h ago") << "counted again at each opening";
    EXPECT_TRUE(detail->findChild<QLabel*>("staleHint")->isVisibleTo(window.get()));
}

TEST_F(PhonePagesTest, ALogoutLeavesThePhonePagesBehind) {
    openPhones();
    click(child<QPushButton>("logout"));
    loop.runUntilIdle();
    EXPECT_EQ(window->status().page(), Page::status);
    // Logging out from the phones page returns to the status page and must empty the model's phone
    // list as well.
    EXPECT_TRUE(model->phones().mobiles().empty()) << "the next user must not see them";
}

}  // namespace
}  // namespace corvane::testing
