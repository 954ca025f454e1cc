/*
 * Builds Localization objects from string tables compiled into the program. `forLocale` picks a
 * language from the locale settings. `forLanguage` finds that language's table or falls back to
 * the default one. `fromJson` turns the table's JSON text into the key-to-text map. `text` looks
 * up a key and shows the key itself when it is absent.
 */
#include "support/Localization.hpp"

#include <nlohmann/json.hpp>

#include "EmbeddedStrings.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

std::string languageOf(const std::string& locale) {
    // The language is everything before the first '_', '.' or '@': "es_ES.UTF-8" gives "es" and
    // "C" gives "C". An empty setting gives "", which is skipped.
    return locale.substr(0, locale.find_first_of("_.@"));
}

}  // namespace

Localization Localization::forLocale(const std::vector<std::string>& settings) {
    for (const auto& setting : settings) {
        const std::string language = languageOf(setting);
        // The first setting with a language wins even when no table exists for it; forLanguage
        // then falls back to the default.
        if (!language.empty()) return forLanguage(language);
    }
    return forLanguage(kDefaultLanguage);
}

Localization Localization::forLanguage(std::string_view language) {
    const char* json = embeddedStringTable(language);
    if (json == nullptr) {
        language = kDefaultLanguage;
        json = embeddedStringTable(language);
    }
    // If the default table is missing too, "{}" parses to an empty table.
    if (auto parsed = fromJson(language, json ? json : "{}")) return std::move(*parsed);
    logLine("Localization: la tabla de textos \"" + std::string(language) + "\" no se puede leer");
    // An unreadable table still yields an object with the language set and no texts, so every text
    // shows its key.
    Localization empty;
    empty.language_ = std::string(language);
    return empty;
}

std::optional<Localization> Localization::fromJson(std::string_view language,
                                                   std::string_view json) {
    const auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return std::nullopt;
    Localization result;
    result.language_ = std::string(language);
    for (const auto& [key, value] : parsed.items()) {
        // One non-string value rejects the whole table rather than just that entry.
        if (!value.is_string()) return std::nullopt;
        result.table_.emplace(key, value.get<std::string>());
    }
    return result;
}

std::string Localization::text(L10nKey key) const {
    const auto it = table_.find(std::string(key.key));
    return it != table_.end() ? it->second : std::string(key.key);
}

}  // namespace corvane
