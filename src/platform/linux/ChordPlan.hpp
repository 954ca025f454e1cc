#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyboardInjector.hpp"
#include "platform/linux/KeyChord.hpp"

namespace corvane {

// Key strokes turned into chords before anything is pressed, so that a
// character the keyboard cannot produce stops the whole request while
// nothing has been typed yet.
class ChordPlan {
  public:
    struct Step {
        KeyChord chord;
        bool down = true;
    };
    // A character's chord, none when it cannot be produced.
    using Finder = std::function<std::optional<KeyChord>(char32_t character)>;
    // One key going down or up, in the backend's own codes.
    using Press = std::function<void(std::uint16_t code, bool down)>;

    // Return is `returnKey` without modifiers.
    static ChordPlan make(const std::vector<KeyStroke>& strokes, const Finder& find,
                          std::uint16_t returnKey);

    bool complete() const { return !unmappableAt_; }
    // Which character (counting from 1, over the characters pressed) could
    // not be produced, and how many characters the request had: all the log
    // may say about a password.
    std::optional<std::size_t> unmappableAt() const { return unmappableAt_; }
    std::size_t characters() const { return characters_; }
    // The log line for an incomplete plan.
    std::string unmappableLine() const;

    // Presses the steps in order: a chord's modifiers go down before its key
    // and come up after it; a key held by two chords at once goes up with
    // the last of them. Whatever is still held at the end is let go, so
    // that no key stays down.
    void play(const Press& press) const;

  private:
    std::vector<Step> steps_;
    std::optional<std::size_t> unmappableAt_;
    std::size_t characters_ = 0;
};

}  // namespace corvane
