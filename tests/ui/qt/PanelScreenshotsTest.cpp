/*
 * Renders each user-facing prompt and panel once per language parameter and saves a PNG of it
 * through saveScreenshot, named after what it shows and the language. The fixture builds a
 * Localization from the parameter and a QtPrompts on top of it, so l10n must stay declared before
 * prompts, which is initialised from it. Dialog tests register a step with whenModalShows before
 * calling the blocking prompt. That step runs inside the dialog's own event loop, grabs the
 * picture, and closes or rejects the dialog so the call returns.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>
#include <string>

#include "QtWidgetsTesting.hpp"
#include "support/Localization.hpp"
#include "ui/qt/LockCountdownPanel.hpp"
#include "ui/qt/ModalVeilWindow.hpp"
#include "ui/qt/PasswordPromptDialog.hpp"
#include "ui/qt/QtLockCountdownView.hpp"
#include "ui/qt/QtPrompts.hpp"

namespace corvane {
namespace {

using testing::saveScreenshot;
using testing::whenModalShows;

// Pictures of what a user sees, in each language, for a person to look at:
// screenshots/<what>-<language>.png in the build folder.
class PanelScreenshotsTest : public ::testing::Test,
                             public ::testing::WithParamInterface<const char*> {
  protected:
    // Appends the language parameter, so "veil" under the es instance becomes "veil-es", one file
    // per language.
    std::string named(const std::string& what) const { return what + "-" + GetParam(); }
    std::string text(const char* key) const { return l10n.text(L10nKey(key)); }
    // The four texts in the alert's order: title, body, confirm button, cancel button.
    Prompts::Alert quitAlert() const {
        return {text("closeprotection.prompt.title"), text("closeprotection.prompt.body"),
                text("closeprotection.prompt.confirm"), text("closeprotection.prompt.cancel")};
    }

    Localization l10n = Localization::forLanguage(GetParam());
    QtPrompts prompts{l10n};
};

TEST_P(PanelScreenshotsTest, PasswordPromptWithTextTyped) {
    whenModalShows([&](QWidget& modal) {
        auto& dialog = dynamic_cast<PasswordPromptDialog&>(modal);
        // The field is filled before the grab so the picture shows a field with text in it;
        // keyClicks is enough for this ASCII text.
        QTest::keyClicks(&dialog.field(), "hunter2");
        saveScreenshot(dialog.grab(), named("password-prompt"));
        // Rejecting ends the dialog without confirming, which is why askPassword below must yield
        // no value.
        dialog.reject();
    });
    EXPECT_FALSE(prompts.askPassword(quitAlert()).has_value());
}

TEST_P(PanelScreenshotsTest, WrongPasswordMessage) {
    whenModalShows([&](QWidget& box) {
        saveScreenshot(box.grab(), named("wrong-password"));
        box.close();
    });
    prompts.showMessage(text("closeprotection.prompt.wrong"));
}

TEST_P(PanelScreenshotsTest, DeletePhoneQuestion) {
    const Prompts::Alert question{text("mobiles.delete_confirm.title"),
                                  "Pixel 8 de Ana\n\n" + text("mobiles.delete_confirm.body"),
                                  text("mobiles.delete_confirm.delete"),
                                  text("closeprotection.prompt.cancel")};
    whenModalShows([&](QWidget& box) {
        saveScreenshot(box.grab(), named("delete-phone-question"));
        box.close();
    });
    EXPECT_FALSE(prompts.confirm(question));
}

TEST_P(PanelScreenshotsTest, CountdownPanel) {
    QtLockCountdownView view{l10n};
    // Shown directly with no controller ticking it, so the grab catches the panel as show first
    // draws it.
    view.show(3);
    saveScreenshot(view.panel()->grab(), named("countdown-panel"));
}

// A veil as it looks over its parent: the parent's picture, the veil's
// drawn over it where it lies, on a grey desktop. The content is taller
// than the parent, so the veil reaches past it above and below.
TEST_P(PanelScreenshotsTest, VeilOverAWindow) {
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    layout->addWidget(new QLabel(QString::fromStdString(text("autolock.countdown.title"))));
    layout->addWidget(new QLineEdit(QStringLiteral("corvane")));
    layout->addStretch();
    parent.setGeometry(150, 120, 520, 180);
    parent.show();

    ModalVeilWindow veil;
    auto* content = new PasswordPromptDialog(quitAlert());
    // The 460 by 240 content is taller than the 180-high parent, which is what makes the veil
    // reach past it.
    veil.show(&parent, QSize(460, 240), content);
    // Lets the veil's window settle its geometry before it is read below.
    QCoreApplication::processEvents();

    const QRect veilFrame = veil.window()->geometry();
    // The union of both frames is the canvas, so both fit; each is then drawn at its offset from
    // the canvas's top-left corner.
    const QRect area = parent.geometry().united(veilFrame);
    QPixmap picture(area.size());
    picture.fill(QColor(96, 104, 112));
    QPainter painter(&picture);
    // Parent first and veil second, so the veil lands on top where the two overlap.
    painter.drawPixmap(parent.geometry().topLeft() - area.topLeft(), parent.grab());
    painter.drawPixmap(veilFrame.topLeft() - area.topLeft(), veil.window()->grab());
    painter.end();
    saveScreenshot(picture, named("veil"));
}

// Each test runs once per listed language, giving files ending in -en and -es.
INSTANTIATE_TEST_SUITE_P(Languages, PanelScreenshotsTest, ::testing::Values("en", "es"));

}  // namespace
}  // namespace corvane
