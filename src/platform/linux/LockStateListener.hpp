#pragma once

#include <optional>

#include "platform/linux/LockStateSources.hpp"

namespace corvane {

// Hears what the lock-state sources say, on the main loop.
class LockStateListener {
  public:
    virtual ~LockStateListener() = default;
    // The source's state as read by asking, or none once it cannot answer.
    virtual void lockStateRead(LockStateSources::Source source, std::optional<bool> locked) = 0;
    // The source signalled a change.
    virtual void lockStateSignalled(LockStateSources::Source source, bool locked) = 0;
};

}  // namespace corvane
