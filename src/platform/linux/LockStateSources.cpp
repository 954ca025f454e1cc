#include "platform/linux/LockStateSources.hpp"

namespace corvane {

void LockStateSources::read(Source source, std::optional<bool> locked) {
    states_[static_cast<std::size_t>(source)] = locked;
    reported_ = state();
}

std::optional<bool> LockStateSources::signalled(Source source, bool locked) {
    states_[static_cast<std::size_t>(source)] = locked;
    const std::optional<bool> now = state();
    if (now == reported_) return std::nullopt;
    reported_ = now;
    return now;
}

}  // namespace corvane
