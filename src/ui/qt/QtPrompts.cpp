#include "ui/qt/QtPrompts.hpp"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include "support/Localization.hpp"
#include "ui/qt/PasswordPromptDialog.hpp"

namespace corvane {
namespace {

// The application may sit in the tray with no window of its own: the
// question comes to the front so that it is not lost behind other windows.
void presentModally(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.exec();
}

}  // namespace

std::optional<SecretText> QtPrompts::askPassword(const Alert& alert) {
    PasswordPromptDialog dialog(alert);
    presentModally(dialog);
    return dialog.takePassword();
}

bool QtPrompts::confirm(const Alert& alert) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(alert.title),
                    QString::fromStdString(alert.title));
    box.setTextFormat(Qt::PlainText);
    // The body's label reads markup whatever the box's format says, and a
    // body may name a phone, which chose its own name: hand it over escaped.
    box.setInformativeText(
        Qt::convertFromPlainText(QString::fromStdString(alert.body), Qt::WhiteSpaceNormal));
    QPushButton* first =
        box.addButton(QString::fromStdString(alert.firstButton), QMessageBox::AcceptRole);
    QPushButton* second =
        box.addButton(QString::fromStdString(alert.secondButton), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    presentModally(box);
    return box.clickedButton() == first;
}

void QtPrompts::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QString::fromStdString(localization_.text(L10nKey("alert.ok"))),
                                    QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    presentModally(box);
}

}  // namespace corvane
