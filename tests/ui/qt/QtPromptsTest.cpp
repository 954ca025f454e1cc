/*
 * Drives QtPrompts' real dialogs in English and checks what they show and what they hand back.
 * Each test registers a step with whenModalShows before calling the blocking prompt. The step runs
 * inside the dialog's event loop, inspects the widgets, and ends the dialog by a click, a key or a
 * close, after which the prompt call returns its result. Parameterised suites cover the ways out
 * of the password prompt and the close-protection gate's verdicts, where the gate compares typed
 * text against a stored password that answers on a later loop turn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "QtWidgetsTesting.hpp"
#include "service/ServiceFixture.hpp"
#include "support/Localization.hpp"
#include "ui/qt/PasswordPromptDialog.hpp"
#include "ui/qt/QtPrompts.hpp"

namespace corvane {
namespace {

using testing::FixedCloseProtection;
using testing::typeInto;
using testing::whenModalShows;

const Prompts::Alert kQuitAlert{"Quit Corvane?", "Enter the password to quit.", "Confirm",
                                "Cancel"};

// Throws because a reference return leaves no null to hand back.
PasswordPromptDialog& passwordDialog(QWidget& modal) {
    auto* dialog = dynamic_cast<PasswordPromptDialog*>(&modal);
    if (!dialog) throw std::runtime_error("the modal dialog is not the password prompt");
    return *dialog;
}

// Matches the button's text exactly, so it relies on the English texts; null when no button
// matches.
QAbstractButton* buttonLabelled(QWidget& box, const QString& text) {
    for (auto* button : box.findChildren<QAbstractButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

class QtPromptsTest : public ::testing::Test {
  protected:
    Localization english = Localization::forLanguage("en");
    QtPrompts prompts{english};
};

TEST_F(QtPromptsTest, PasswordPromptShowsTheAlertWithAMaskedFocusedField) {
    whenModalShows([](QWidget& modal) {
        auto& dialog = passwordDialog(modal);
        EXPECT_EQ(dialog.field().echoMode(), QLineEdit::Password);
        // 240 by 24 is the fixed size the dialog gives its field.
        EXPECT_EQ(dialog.field().size(), QSize(240, 24));
        QCoreApplication::processEvents();  // the platform's activation comes a turn later
        EXPECT_TRUE(dialog.isActiveWindow());
        EXPECT_EQ(QApplication::focusWidget(), &dialog.field());
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.confirmButton().text(), "Confirm");
        // Being the default button is what lets Return in the field confirm, as the
        // ReturnInTheField row checks.
        EXPECT_TRUE(dialog.confirmButton().isDefault());
        EXPECT_EQ(dialog.cancelButton().text(), "Cancel");
        QStringList texts;
        // Title and body are looked for among all labels rather than by object name, so any label
        // layout passes.
        for (auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains("Quit Corvane?")) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Enter the password to quit.")) << texts.join('|').toStdString();
        dialog.cancelButton().click();
    });
    EXPECT_FALSE(prompts.askPassword(kQuitAlert).has_value());
}

// Each way out of the password prompt, after typing into the field.
struct Ending {
    const char* name;
    const char* typed;
    // Ends the dialog after the text has been typed.
    std::function<void(PasswordPromptDialog&)> end;
    // Whether askPassword must return a value.
    bool handsBackText;
};

// A failing row names itself and never prints what was typed.
void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class PasswordPromptEndingTest : public QtPromptsTest,
                                 public ::testing::WithParamInterface<Ending> {};

TEST_P(PasswordPromptEndingTest, HandsBackTheTextOnlyWhenConfirmedAndEmptiesTheField) {
    const Ending& ending = GetParam();
    // Set inside the step, after the dialog has ended but before the prompt call returns.
    bool emptied = false;
    whenModalShows([&](QWidget& modal) {
        auto& dialog = passwordDialog(modal);
        // typeInto rather than keyClicks, because one row types letters outside ASCII such as ñ.
        typeInto(dialog.field(), QString::fromUtf8(ending.typed));
        ending.end(dialog);
        // Read right after ending, so a field that is cleared on the way out shows as empty here.
        emptied = dialog.field().text().isEmpty();
    });
    const std::optional<SecretText> typed = prompts.askPassword(kQuitAlert);
    EXPECT_TRUE(emptied) << "the field still holds the text once the prompt ended";
    ASSERT_EQ(typed.has_value(), ending.handsBackText);
    if (typed) {
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure prints no password.
        EXPECT_TRUE(*typed == SecretText(ending.typed));
    }
}

// The last argument names each instance after its row, so the Escape row's test name ends in
// /Escape.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, PasswordPromptEndingTest,
    ::testing::Values(
        Ending{
            "ConfirmButton", "s3cret ñü",
            [](PasswordPromptDialog& d) { QTest::mouseClick(&d.confirmButton(), Qt::LeftButton); },
            true},
        Ending{"ReturnInTheField", "s3cret",
               [](PasswordPromptDialog& d) { QTest::keyClick(&d.field(), Qt::Key_Return); }, true},
        // The empty text is a password of its own, not a cancel.
        Ending{
            "NothingTypedThenConfirm", "",
            [](PasswordPromptDialog& d) { QTest::mouseClick(&d.confirmButton(), Qt::LeftButton); },
            true},
        Ending{
            "CancelButton", "s3cret",
            [](PasswordPromptDialog& d) { QTest::mouseClick(&d.cancelButton(), Qt::LeftButton); },
            false},
        Ending{"Escape", "s3cret",
               [](PasswordPromptDialog& d) { QTest::keyClick(&d.field(), Qt::Key_Escape); }, false},
        Ending{"WindowClosed", "s3cret", [](PasswordPromptDialog& d) { d.close(); }, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(QtPromptsTest, ConfirmIsTrueOnlyForTheFirstButton) {
    const Prompts::Alert alert{"Overwrite?", "The service holds newer values.", "Overwrite",
                               "Keep"};
    const struct {
        const char* name;
        std::function<void(QWidget&)> end;
        bool confirmed;
    } cases[] = {
        {"FirstButton", [](QWidget& box) { buttonLabelled(box, "Overwrite")->click(); }, true},
        {"SecondButton", [](QWidget& box) { buttonLabelled(box, "Keep")->click(); }, false},
        {"Escape", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
    };
    // Each case registers its own step before its own confirm call; the steps never overlap
    // because confirm blocks until its box ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        whenModalShows([&](QWidget& box) {
            // An ASSERT here returns only from the lambda, so a missing button leaves the box open
            // until the left-open timeout closes it.
            ASSERT_NE(buttonLabelled(box, "Overwrite"), nullptr);
            ASSERT_NE(buttonLabelled(box, "Keep"), nullptr);
            c.end(box);
        });
        EXPECT_EQ(prompts.confirm(alert), c.confirmed);
    }
}

// What a label puts on screen, markup read the way the label reads it.
QString shownText(const QLabel& label) {
    // AutoText labels count as rich only when Qt::mightBeRichText says so, the same test QLabel
    // applies.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) return label.text();
    QTextDocument document;
    // Rendering through QTextDocument turns entities back into characters, so escaped markup such
    // as &lt;i&gt; reads as <i> again.
    document.setHtml(label.text());
    return document.toPlainText();
}

TEST_F(QtPromptsTest, ConfirmShowsNamesAsTheyAreNotAsMarkup) {
    // A phone may call itself anything; the question names it.
    const Prompts::Alert alert{"Delete <i>this</i> phone?", "<b>Ana</b> & <img src=x> go.",
                               "Delete", "Cancel"};
    whenModalShows([&](QWidget& box) {
        QStringList shown;
        for (const auto* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty()) shown << shownText(*label);
        // The title must come back with its tags as literal characters, which shows it was not
        // read as markup.
        EXPECT_TRUE(shown.contains("Delete <i>this</i> phone?")) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains("<b>Ana</b> & <img src=x> go."))
            << shown.join(" | ").toStdString();
        buttonLabelled(box, "Cancel")->click();
    });
    EXPECT_FALSE(prompts.confirm(alert));
}

// The close-protection gate on the real dialogs: the stored password
// answers on a later turn of the loop, the user types and clicks.
struct GateCase {
    const char* name;
    std::optional<std::string> typed;  // none: the user cancels
    CloseProtectionGate::Verdict verdict;
    // Whether a wrong-password message box must appear after confirming.
    bool wrongMessage;
};

void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

class PasswordGateTest : public QtPromptsTest, public ::testing::WithParamInterface<GateCase> {
  protected:
    VirtualRunLoop loop;
    FixedCloseProtection stored{loop};
    // The gate sits on the stored password and the English prompts; its lookup completes on the
    // virtual loop, hence runUntilIdle after ask.
    CloseProtectionGate gate{stored, prompts, english};
};

TEST_P(PasswordGateTest, TypedTextIsComparedAndAWrongOneIsTold) {
    const GateCase& c = GetParam();
    // Stored with a space and a non-ASCII letter, so the Right row checks that both survive
    // typing.
    stored.password = "pass wörd";
    QString message;
    whenModalShows([&](QWidget& modal) {
        auto& dialog = passwordDialog(modal);
        // No typed text means cancel, and no message box is expected.
        if (!c.typed) return dialog.cancelButton().click();
        typeInto(dialog.field(), QString::fromStdString(*c.typed));
        if (c.wrongMessage) {
            // The message box opens from the confirm click below, so its step is registered first,
            // nested inside this one.
            whenModalShows([&](QWidget& box) {
                auto* messageBox = qobject_cast<QMessageBox*>(&box);
                ASSERT_NE(messageBox, nullptr) << "the wrong password is not told in a message";
                message = messageBox->text();
                auto* ok = buttonLabelled(box, "OK");
                ASSERT_NE(ok, nullptr) << "the message has no OK button";
                QTest::mouseClick(ok, Qt::LeftButton);
            });
        }
        QTest::mouseClick(&dialog.confirmButton(), Qt::LeftButton);
    });
    std::optional<CloseProtectionGate::Verdict> verdict;
    gate.ask(L10nKey("closeprotection.prompt.title"), L10nKey("closeprotection.prompt.body"),
             [&](CloseProtectionGate::Verdict v) { verdict = v; });
    // The verdict arrives only once the loop runs, since the stored password answers on a later
    // turn.
    loop.runUntilIdle();
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(*verdict, c.verdict);
    EXPECT_EQ(message.toStdString(), c.wrongMessage ? "That password is not right." : "");
    // No dialog is left open at the end of any path.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Wrong differs from the stored password by one letter, o for ö; an empty entry is judged wrong,
// not cancelled.
INSTANTIATE_TEST_SUITE_P(
    Paths, PasswordGateTest,
    ::testing::Values(
        GateCase{"Right", "pass wörd", CloseProtectionGate::Verdict::confirmed, false},
        GateCase{"Wrong", "pass word", CloseProtectionGate::Verdict::wrong, true},
        GateCase{"EmptyTyped", "", CloseProtectionGate::Verdict::wrong, true},
        GateCase{"Cancelled", std::nullopt, CloseProtectionGate::Verdict::cancelled, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane
