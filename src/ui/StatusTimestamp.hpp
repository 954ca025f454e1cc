#pragma once

#include <optional>
#include <string_view>

#include "support/Time.hpp"

namespace corvane {

// Reads the time a phone last reported its status, as the service stores
// it. Older services write "2026-12-13 10:04:05" (UTC, no zone); ours
// writes an internet date-time ("2026-12-13T10:04:05.123Z"). Both are read:
// the space becomes "T" and a stamp without a zone is taken as UTC. Any
// other text, or a date that does not exist, reads as none.
std::optional<WallTime> parseStatusTimestamp(std::string_view text);

}  // namespace corvane
