// Pictures of the windows in English and Spanish, written as PNGs beside
// the test program so that anyone can look at them: the main window logged
// out (each form, one with its message) and logged in, its phone list (also
// with an error) and the paired phone's detail, the lock popover and the
// window that stands in for a missing tray.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "QtUiFixture.hpp"
#include "ui/qt/ConnectionStatusView.hpp"
#include "ui/qt/LockPopover.hpp"
#include "ui/qt/MainWindow.hpp"
#include "ui/qt/MainWindowForms.hpp"
#include "ui/qt/QtLockTrayItem.hpp"

namespace corvane::testing {
namespace {

class ScreenshotTest : public QtUiFixture {
  protected:
    static void save(QWidget& widget, const std::string& name) {
        widget.show();
        // Lay the window out for what it shows now, as the event loop
        // would before painting it.
        QCoreApplication::sendPostedEvents();
        widget.adjustSize();
        const QString dir = QStringLiteral(CORVANE_SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull());
        const QString path = dir + "/" + QString::fromStdString(name) + ".png";
        EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    }
};

TEST_F(ScreenshotTest, EveryWindowInEachLanguage) {
    signedUpAndRegistered();
    phonePaired(fullStatus());
    const auto pixel = secondPhone({{"platform", "android"}, {"device_name", "Pixel 8 de Ana"}});
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        const std::string suffix = std::string("-") + language;
        const Localization local = Localization::forLanguage(language);

        auth.logout();
        loop.runUntilIdle();
        const auto model = connectionModel(local);
        MainWindow window(*model, local);
        save(window, "main-window-logged-out" + suffix);

        model->login(kEmail, kPassword);
        loop.runUntilIdle();
        starter.answer(true);
        post(notification::bluetoothStateChanged,
             NotificationPayload().set(payload::poweredOn, true));
        post(notification::peripheralUUIDChanged,
             NotificationPayload().set(payload::peripheralUUID, std::string(kPhone)));
        post(notification::proximityChanged,
             NotificationPayload().set(payload::state, ProximityState::near));
        post(notification::rssiUpdated,
             NotificationPayload().set(payload::rssi, -58.0).set(payload::rawRssi, -61.0));
        post(notification::authCheckCompleted,
             NotificationPayload().set(payload::authenticated, true));
        ASSERT_TRUE(model->isLoggedIn());

        QtLockTrayItem item([&](LockPopoverHost& host) { return lockMenu(host, local); }, &window,
                            false);
        window.status().followPairedPhone(item.model());
        item.start();
        loop.runUntilIdle();
        ASSERT_EQ(window.findChild<QLabel*>("pairedPhone")->text(), "Ana's phone");
        save(window, "main-window-logged-in" + suffix);

        using Page = ConnectionStatusView::Page;
        window.status().setClock(loop);
        window.status().showPage(Page::phones);
        loop.runUntilIdle();
        ASSERT_EQ(model->phones().mobiles().size(), 2u);
        save(window, "main-window-phones" + suffix);
        // A change on its way, then the longest reason it can fail with.
        const auto macId = config.macDeviceId();
        defaults.remove(MacDeviceConfigService::macDeviceIdKey);
        model->phones().useThis(pixel);
        save(window, "main-window-phones-busy" + suffix);
        loop.runUntilIdle();
        ASSERT_FALSE(model->phones().errorText().empty());
        save(window, "main-window-phones-error" + suffix);
        defaults.set(MacDeviceConfigService::macDeviceIdKey, macId);
        // Two hours without a report: the figures come with the stale hint.
        loop.advance(std::chrono::hours(2));
        window.status().showPage(Page::phoneDetail);
        loop.runUntilIdle();
        save(window, "main-window-phone-detail" + suffix);
        window.status().showPage(Page::status);

        post(notification::proximityChanged,
             NotificationPayload().set(payload::state, ProximityState::near));
        save(*item.fallbackWindow(), "lock-window-no-tray" + suffix);

        LockPopover popover(item.model(), local);
        popover.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        save(popover, "lock-popover" + suffix);
    }
}

TEST_F(ScreenshotTest, TheOtherFormsInEachLanguage) {
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        const std::string suffix = std::string("-") + language;
        const Localization local = Localization::forLanguage(language);
        const auto model = connectionModel(local);
        MainWindow window(*model, local);
        window.show();

        window.forms().showForm(MainWindowForms::Form::registration);
        QTest::keyClicks(window.findChild<QLineEdit*>("register.name"), "Bea");
        QTest::keyClicks(window.findChild<QLineEdit*>("register.email"), "bea@example.com");
        QTest::keyClicks(window.findChild<QLineEdit*>("register.password"), "one secret");
        QTest::keyClicks(window.findChild<QLineEdit*>("register.passwordConfirm"), "another");
        QTest::mouseClick(window.findChild<QPushButton*>("register.submit"), Qt::LeftButton);
        loop.runUntilIdle();
        ASSERT_FALSE(model->loginErrorMessage().empty());
        save(window, "main-window-registration-mismatch" + suffix);

        window.forms().showForm(MainWindowForms::Form::pairingCode);
        QTest::keyClicks(window.findChild<QLineEdit*>("pairing.code"), "482 913");
        save(window, "main-window-pairing-code" + suffix);
    }
}

}  // namespace
}  // namespace corvane::testing
