#pragma once

#include <functional>
#include <utility>

#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// Runs a completion with a value on a later turn of the loop, as a reply
// would, for the calls that know their outcome before sending anything.
template <typename T>
void completeLater(RunLoop& loop, const WeakGuard& guard, std::function<void(T)> completion,
                   T value) {
    if (!completion) return;
    loop.post(guard(
        [completion = std::move(completion), value = std::move(value)] { completion(value); }));
}

}  // namespace corvane
