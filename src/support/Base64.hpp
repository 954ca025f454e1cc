#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/Bytes.hpp"

namespace corvane {

// Standard alphabet with padding (RFC 4648).
std::string base64Encode(const Bytes& bytes);
// None for text with characters outside the alphabet or wrong padding.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace corvane
