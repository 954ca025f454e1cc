/*
 * Converts a suite's values to and from the text of one JSON object. `toJson` maps each variant
 * alternative to its JSON form and wraps bytes in a one-member object holding base64. `fromJson`
 * reads a member back by its JSON type. `decode` drops members it cannot read, so one bad entry
 * loses only itself.
 */
#include "support/PreferencesCodec.hpp"

#include "support/Base64.hpp"
#include "support/Json.hpp"

namespace corvane {

namespace {

constexpr const char* kDataMember = "$data";

json::Value toJson(const PreferenceValue& value) {
    return std::visit(
        [](const auto& v) -> json::Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Bytes>) {
                return json::Value{{kDataMember, base64Encode(v)}};
            } else {
                // Bool, integer, double and string become the matching JSON values; a string array
                // becomes a JSON array.
                return json::Value(v);
            }
        },
        value);
}

std::optional<PreferenceValue> fromJson(const json::Value& v) {
    if (v.is_boolean()) return PreferenceValue(v.get<bool>());
    // Integer is checked before float, so 3 reads back as an integer and 3.5 as a double.
    if (v.is_number_integer()) return PreferenceValue(v.get<std::int64_t>());
    if (v.is_number_float()) return PreferenceValue(v.get<double>());
    if (v.is_string()) return PreferenceValue(v.get<std::string>());
    // An empty array reads as an empty string array; any non-string element rejects the whole
    // member.
    if (v.is_array()) {
        StringArray items;
        for (const auto& item : v) {
            if (!item.is_string()) return std::nullopt;
            items.push_back(item.get<std::string>());
        }
        return PreferenceValue(std::move(items));
    }
    // Only an object whose single member is `$data` holding valid base64 reads as bytes. Extra
    // members, bad base64, null and other objects give none.
    if (auto encoded = json::stringMember(v, kDataMember); encoded && v.size() == 1) {
        if (auto bytes = base64Decode(*encoded)) return PreferenceValue(std::move(*bytes));
    }
    return std::nullopt;
}

}  // namespace

std::string PreferencesCodec::encode(const Values& values) {
    json::Value object = json::Value::object();
    for (const auto& [key, value] : values) object[key] = toJson(value);
    // Invalid UTF-8 in a string is replaced rather than failing the write.
    return object.dump(2, ' ', false, json::Value::error_handler_t::replace) + "\n";
}

std::optional<PreferencesCodec::Values> PreferencesCodec::decode(std::string_view text) {
    auto object = json::parseObject(text);
    // Text that is not a JSON object gives none rather than an empty suite.
    if (!object) return std::nullopt;
    Values values;
    for (const auto& [key, member] : object->items()) {
        // A skipped member is absent from the result, so the next encode of these values does not
        // write it back.
        if (auto value = fromJson(member)) values.emplace(key, std::move(*value));
    }
    return values;
}

}  // namespace corvane
