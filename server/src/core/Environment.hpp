#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

namespace corvane::server {

// The two things the service takes from the outside world besides requests.
// Both are injected so that tests (and the client's scenario tests on virtual
// time) get deterministic stamps, tokens and secrets.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
using RandomSource = std::function<void(std::span<std::uint8_t>)>;

// The production sources: the system clock and libsodium's CSPRNG.
WallClock systemWallClock();
RandomSource systemRandomSource();

}  // namespace corvane::server
