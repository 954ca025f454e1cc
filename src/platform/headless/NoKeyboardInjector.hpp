#pragma once

#include "platform/KeyboardInjector.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A desktop where nothing can type: every request answers unavailable.
class NoKeyboardInjector final : public KeyboardInjector {
  public:
    explicit NoKeyboardInjector(RunLoop& loop) : loop_(loop) {}

    bool canType() const override { return false; }
    std::string_view name() const override { return "ninguno"; }
    void send(std::vector<KeyStroke>, Completion completion) override {
        loop_.post(guard_([completion = std::move(completion)] {
            if (completion) completion(Outcome::unavailable);
        }));
    }

  private:
    RunLoop& loop_;
    WeakGuard guard_;
};

}  // namespace corvane
