#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/KeyboardInjector.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A keyboard that records what it was asked to type, answered on a later
// turn of the loop.
class SimKeyboardInjector final : public KeyboardInjector {
  public:
    explicit SimKeyboardInjector(RunLoop& loop) : loop_(loop) {}

    // --- script ---
    bool available = true;
    // Characters (UTF-8) this keyboard's layout cannot produce.
    std::set<std::string> unproducible;
    // The next request breaks off with `failed` (used once).
    bool failNext = false;

    // --- what happened ---
    // Every stroke delivered, in order, across all requests.
    std::vector<KeyStroke> delivered;
    int requests = 0;

    bool canType() const override { return available; }
    std::string_view name() const override { return "teclado simulado"; }

    void send(std::vector<KeyStroke> strokes, Completion completion) override {
        ++requests;
        finish(std::move(completion), deliver(std::move(strokes)));
    }

  private:
    Outcome deliver(std::vector<KeyStroke> strokes) {
        if (!available) return Outcome::unavailable;
        for (const auto& stroke : strokes) {
            if (stroke.key == KeyStroke::Key::character &&
                unproducible.contains(std::string(stroke.text.reveal()))) {
                return Outcome::unmappable;
            }
        }
        if (std::exchange(failNext, false)) return Outcome::failed;
        for (auto& stroke : strokes) delivered.push_back(std::move(stroke));
        return Outcome::typed;
    }

    void finish(Completion completion, Outcome outcome) {
        loop_.post(guard_([completion = std::move(completion), outcome] {
            if (completion) completion(outcome);
        }));
    }

    RunLoop& loop_;
    WeakGuard guard_;
};

}  // namespace corvane
