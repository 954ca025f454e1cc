#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The group-and-key text format of desktop entries and of a Flatpak
// sandbox's .flatpak-info: "[Group]" headers, "Key=Value" lines, "#"
// comments. Localised keys ("Name[es]") are kept under their full name.
// Lines that fit neither shape are ignored, so a damaged file yields what
// it still holds.
class KeyFile {
  public:
    static KeyFile parse(std::string_view text);

    // The value with the string escapes (\s \n \t \r \\) decoded; none when
    // the group or the key is missing.
    std::optional<std::string> value(std::string_view group, std::string_view key) const;

  private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> groups_;
};

}  // namespace corvane
