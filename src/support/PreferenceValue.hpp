#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "support/Bytes.hpp"

namespace corvane {

using StringArray = std::vector<std::string>;

// The value types the preferences store keeps: bool, integer, double, string,
// string array and raw data.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, StringArray, Bytes>;

}  // namespace corvane
