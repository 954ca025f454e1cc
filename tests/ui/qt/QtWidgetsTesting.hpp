#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace corvane::testing {

struct ModalWait {
    static constexpr int boundMs = 5000;
    std::function<void(QWidget&)> step;
    QElapsedTimer since;
};

inline void pollForModal(std::shared_ptr<ModalWait> wait) {
    QTimer::singleShot(0, [wait] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (wait->since.elapsed() > ModalWait::boundMs) {
                ADD_FAILURE() << "no modal dialog showed";
                return;
            }
            return pollForModal(wait);
        }
        QPointer<QWidget> watched = modal;
        wait->step(*modal);
        if (watched && watched->isVisible()) {
            QTimer::singleShot(ModalWait::boundMs, watched, [watched] {
                ADD_FAILURE() << "the dialog was left open";
                watched->close();
            });
        }
    });
}

// Runs `step` on the modal dialog that the code under test is about to
// show, from inside that dialog's own event loop: the loop is polled turn
// by turn until a modal dialog shows. No dialog within a few seconds, or
// one still open a few seconds after the step, is a failure (the dialog is
// then closed), so a broken step fails the test instead of hanging it.
inline void whenModalShows(std::function<void(QWidget& modal)> step) {
    auto wait = std::make_shared<ModalWait>(ModalWait{std::move(step), {}});
    wait->since.start();
    pollForModal(std::move(wait));
}

// Types `text` into `widget` key by key, as the keyboard would; unlike
// QTest::keyClicks it takes letters outside ASCII.
inline void typeInto(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// screenshots/<name>.png in the test's build folder.
inline void saveScreenshot(const QPixmap& picture, const std::string& name) {
    const QString folder = QStringLiteral(CORVANE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/" + QString::fromStdString(name) + ".png";
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

}  // namespace corvane::testing
