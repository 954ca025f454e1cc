#pragma once

#include <string_view>

namespace corvane {

// The JSON text of the string table for a language, or nullptr when there
// is none for it.
const char* embeddedStringTable(std::string_view language);

}  // namespace corvane
