#pragma once

#include <chrono>
#include <functional>

#include "support/VirtualRunLoop.hpp"

namespace corvane::testing {

// Runs what a D-Bus thread posts to `loop` until `done` holds, for at most
// `limit` of real time; returns whether it came to hold.
inline bool pumpUntil(VirtualRunLoop& loop, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.waitForPosted(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs what arrives for `span` of real time, so that anything still on its
// way lands before the test looks.
inline void pumpFor(VirtualRunLoop& loop, std::chrono::milliseconds span) {
    pumpUntil(
        loop, [] { return false; }, span);
}

}  // namespace corvane::testing
