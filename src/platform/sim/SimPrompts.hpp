#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Prompts.hpp"

namespace corvane {

// Prompts answered from a script. Unscripted questions get the cautious
// answer: a password prompt is cancelled, a confirmation declined.
class SimPrompts final : public Prompts {
public:
    // Answers for askPassword, in order; none = the user cancels.
    std::deque<std::optional<std::string>> passwordAnswers;
    // Answers for confirm, in order; true = the first button.
    std::deque<bool> confirmAnswers;

    // What was shown, in order.
    std::vector<Alert> passwordPrompts;
    std::vector<Alert> confirmations;
    std::vector<std::string> messages;

    std::optional<SecretText> askPassword(const Alert& alert) override {
        passwordPrompts.push_back(alert);
        if (passwordAnswers.empty()) return std::nullopt;
        const auto answer = std::move(passwordAnswers.front());
        passwordAnswers.pop_front();
        if (!answer) return std::nullopt;
        return SecretText(*answer);
    }
    bool confirm(const Alert& alert) override {
        confirmations.push_back(alert);
        if (confirmAnswers.empty()) return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace corvane
