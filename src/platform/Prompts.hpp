#pragma once

#include <optional>
#include <string>

#include "support/SecretText.hpp"

namespace corvane {

// Modal questions to the user. Each call brings the application to the
// front, blocks until the user answers and returns the answer. Texts arrive
// already localised.
class Prompts {
public:
    struct Alert {
        std::string title;
        std::string body;
        std::string firstButton;
        std::string secondButton;
    };

    virtual ~Prompts() = default;
    // An alert with a masked text field (240 x 24, focused). The typed text
    // when the first button ends it; none for any other way out. Handed back
    // as a secret so that the caller's copy is wiped once compared.
    virtual std::optional<SecretText> askPassword(const Alert& alert) = 0;
    // An alert with two buttons; true when the first one ends it.
    virtual bool confirm(const Alert& alert) = 0;
    // A message with the platform's single default button.
    virtual void showMessage(const std::string& text) = 0;
};

}  // namespace corvane
