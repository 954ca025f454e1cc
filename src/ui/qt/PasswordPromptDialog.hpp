#pragma once

#include <QDialog>
#include <QSize>
#include <optional>

#include "platform/Prompts.hpp"
#include "support/SecretText.hpp"

class QLineEdit;
class QPushButton;

namespace corvane {

// The question that wants a password: a title, an explanation, a masked
// field that has the keyboard focus, a confirm and a cancel button. The
// typed text leaves the field the moment confirm is pressed: it becomes a
// SecretText and the field is emptied, so no widget keeps it while the
// caller compares it. Any other ending empties the field as well.
class PasswordPromptDialog final : public QDialog {
  public:
    static constexpr QSize fieldSize{240, 24};

    explicit PasswordPromptDialog(const Prompts::Alert& alert, QWidget* parent = nullptr);

    // The text confirmed, handed over once; none when the dialog ended
    // another way (cancel, Escape, the window's close button).
    std::optional<SecretText> takePassword();

    QLineEdit& field() { return *field_; }
    QPushButton& confirmButton() { return *confirm_; }
    QPushButton& cancelButton() { return *cancel_; }

  private:
    void confirmTyped();

    QLineEdit* field_;
    QPushButton* confirm_;
    QPushButton* cancel_;
    std::optional<SecretText> typed_;
};

}  // namespace corvane
