#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::server {

// Decodes application/x-www-form-urlencoded text (form bodies and query
// strings). Kept apart from the handlers so the decoding rules are tested on
// their own.
class FormDecoder {
 public:
  // "a=1&b=x%26y" -> {a: "1", b: "x&y"}. '+' decodes to a space. A repeated
  // key keeps its first value. Returns nothing on a broken percent escape.
  static std::optional<std::map<std::string, std::string>> decode(std::string_view text);

  // Percent-decodes one component; nothing on a broken escape.
  static std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);
};

}  // namespace corvane::server
