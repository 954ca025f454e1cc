#pragma once

#include "platform/Prompts.hpp"

namespace corvane {

class Localization;

// The questions of the desktop as Qt dialogs, each modal to the whole
// application and brought to the front: the password prompt, a two-button
// confirmation and a message with one button.
class QtPrompts final : public Prompts {
  public:
    // The string table gives the message's single button its text.
    explicit QtPrompts(const Localization& localization) : localization_(localization) {}

    std::optional<SecretText> askPassword(const Alert& alert) override;
    bool confirm(const Alert& alert) override;
    void showMessage(const std::string& text) override;

  private:
    const Localization& localization_;
};

}  // namespace corvane
