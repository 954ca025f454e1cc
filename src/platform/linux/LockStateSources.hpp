#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace corvane {

// What the desktop's lock-state sources last said, and the one state made of
// them.
//
// logind's LockedHint is only as good as the desktop that maintains it: many
// lockers never set it, so its "false" cannot tell an unlocked screen from an
// unmaintained hint. A screensaver interface that answers settles that. The
// rule: the screen is locked when any source that answers says so, unlocked
// when at least one answers and none says locked, and unknown when none
// answers. A locker that signals through two sources thus changes the
// combined state once.
class LockStateSources {
  public:
    enum class Source { logindHint, freedesktopScreenSaver, gnomeScreenSaver };

    // A source's state learnt by asking (when watching starts, after a
    // reconnection) or lost with its bus or its peer: never a change to
    // report, but the baseline for the next one.
    void read(Source source, std::optional<bool> locked);
    // A source signalled a change; the new combined state when that changed
    // it, else none.
    std::optional<bool> signalled(Source source, bool locked);

    std::optional<bool> state() const { return combine(states_); }

    template <typename States>
    static std::optional<bool> combine(const States& states) {
        std::optional<bool> combined;
        for (const std::optional<bool>& state : states) {
            if (state) combined = combined.value_or(false) || *state;
        }
        return combined;
    }

  private:
    static constexpr std::size_t kSources = 3;
    std::array<std::optional<bool>, kSources> states_{};
    std::optional<bool> reported_;
};

}  // namespace corvane
