#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "support/SecretText.hpp"

namespace corvane {

// One key event as the lock screen should receive it: a character (one
// Unicode scalar as UTF-8, held as a secret since it is part of a password)
// or the Return key, pressed or released.
struct KeyStroke {
    enum class Key { character, returnKey };
    Key key = Key::character;
    bool down = true;
    // The character's text; empty for Return.
    SecretText text;
};

// Synthetic key events delivered to whatever has the keyboard focus, the
// way a person typing would deliver them. How a character becomes key
// events (a keycode remapped for the moment, a reverse lookup in the active
// layout) is the backend's business; the caller only names the characters.
//
// The completion arrives on the main run loop, never inside the call.
class KeyboardInjector {
  public:
    enum class Outcome {
        // Every stroke was delivered, in order.
        typed,
        // Nothing on this desktop can deliver key events (no display with
        // the extension, no writable virtual-keyboard device).
        unavailable,
        // At least one character cannot be produced here; nothing was sent.
        unmappable,
        // Delivery broke off; some strokes may have been delivered.
        failed,
    };
    using Completion = std::function<void(Outcome outcome)>;

    virtual ~KeyboardInjector() = default;

    // Whether key events can be delivered at all, from what the backend
    // already knows (no I/O on the caller's thread).
    virtual bool canType() const = 0;
    // The way the backend types, for the log ("XTest", "uinput", ...).
    virtual std::string_view name() const = 0;
    // Checks that every character can be produced before the first event,
    // then delivers the strokes in order with no pause between them.
    virtual void send(std::vector<KeyStroke> strokes, Completion completion) = 0;
};

}  // namespace corvane
