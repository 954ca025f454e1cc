#pragma once

#include <chrono>
#include <functional>

#include "support/VirtualRunLoop.hpp"

// Waits in real time, always bounded, for what a bus worker's thread posts
// to a test's loop.

namespace corvane::testing {

// Runs the loop's posted work until `done` holds or `limit` has passed.
inline bool runUntil(VirtualRunLoop& loop, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.waitForPosted(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs the loop's posted work for `span`, so that anything on its way
// arrives.
inline void runFor(VirtualRunLoop& loop, std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
        loop.waitForPosted(std::chrono::milliseconds(50));
    }
}

}  // namespace corvane::testing
