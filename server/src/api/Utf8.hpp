#pragma once

#include <string_view>

namespace corvane::server {

// True for well-formed UTF-8 (no overlongs, no surrogates, nothing past
// U+10FFFF). Form, query and multipart values are raw bytes; storing
// anything else would make every later JSON reply that echoes them fail.
bool isValidUtf8(std::string_view text);

}  // namespace corvane::server
