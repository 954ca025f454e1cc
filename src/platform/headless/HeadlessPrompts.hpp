#pragma once

#include "platform/Prompts.hpp"
#include "support/Log.hpp"

namespace corvane {

// Prompts where no dialog can be shown (no display, or before the toolkit
// layer provides its own): every question gets the cautious answer, so a
// protected change never goes ahead unasked. Each refusal is logged.
class HeadlessPrompts final : public Prompts {
  public:
    std::optional<SecretText> askPassword(const Alert& alert) override {
        logLine("Prompts: sin diálogos; se cancela -- " + alert.title);
        return std::nullopt;
    }
    bool confirm(const Alert& alert) override {
        logLine("Prompts: sin diálogos; se rechaza -- " + alert.title);
        return false;
    }
    void showMessage(const std::string& text) override { logLine("Prompts: " + text); }
};

}  // namespace corvane
