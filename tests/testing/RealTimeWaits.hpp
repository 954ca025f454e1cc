#pragma once

#include <chrono>
#include <functional>

#include "support/VirtualRunLoop.hpp"

namespace corvane::testing {

// For tests against real peers (another process, a worker thread): runs
// what they post to `loop` until `done` holds or `limit` of real time has
// passed, whichever comes first. True when `done` held.
inline bool runUntilInRealTime(VirtualRunLoop& loop, const std::function<bool()>& done,
                               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.waitForPosted(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs what peers post to `loop` for `span` of real time, so that anything
// still on its way can arrive.
inline void runForInRealTime(VirtualRunLoop& loop, std::chrono::milliseconds span) {
    runUntilInRealTime(
        loop, [] { return false; }, span);
}

}  // namespace corvane::testing
