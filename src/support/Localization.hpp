#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/L10nKey.hpp"

namespace corvane {

// User-visible text by key from the string tables (resources/strings/*.json,
// compiled into the program). A key missing from the table shows as itself,
// so a gap is visible rather than blank.
class Localization {
  public:
    // Languages with a table; "en" is the fallback.
    static constexpr std::string_view kDefaultLanguage = "en";

    // The variables the language is taken from, first set one first.
    static constexpr std::array<std::string_view, 3> localeVariables = {"LC_ALL", "LC_MESSAGES",
                                                                        "LANG"};
    // Picks the table from the values of `localeVariables`, in that order, as
    // the program found them (empty when unset): "es_ES.UTF-8" -> "es".
    static Localization forLocale(const std::vector<std::string>& settings);
    static Localization forLanguage(std::string_view language);
    // Parses a table given as JSON text; none when it is not an object of strings.
    static std::optional<Localization> fromJson(std::string_view language, std::string_view json);

    std::string text(L10nKey key) const;
    bool contains(std::string_view key) const { return table_.count(std::string(key)) != 0; }
    const std::string& language() const { return language_; }
    const std::map<std::string, std::string>& table() const { return table_; }

  private:
    std::string language_;
    std::map<std::string, std::string> table_;
};

}  // namespace corvane
