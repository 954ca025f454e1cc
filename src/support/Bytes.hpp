#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

using Bytes = std::vector<std::uint8_t>;

}  // namespace corvane
