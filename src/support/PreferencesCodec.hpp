#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/PreferenceValue.hpp"

namespace corvane {

// The file format of a preferences suite: one JSON object whose members are
// the keys. Bool, numbers, strings and string arrays are plain JSON values;
// data is {"$data": "<base64>"}. A member of any other shape is skipped when
// reading, so one odd value never costs the others.
class PreferencesCodec {
  public:
    using Values = std::map<std::string, PreferenceValue, std::less<>>;

    static std::string encode(const Values& values);
    // None when the text is not a JSON object (a corrupt or truncated file).
    static std::optional<Values> decode(std::string_view text);
};

}  // namespace corvane
