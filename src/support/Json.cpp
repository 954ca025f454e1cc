/*
 * Gives typed access to nlohmann::json values without exceptions. `parseObject` accepts only a
 * top-level object. Each member lookup goes through `member`, which answers null for a non-object
 * or a missing key. Each lookup then checks the member's JSON type and returns none or null on a
 * mismatch instead of converting, except that `integerMember` also takes whole floating point
 * numbers.
 */
#include "support/Json.hpp"

#include <cmath>

namespace corvane::json {

namespace {

const Value* member(const Value& object, std::string_view key) {
    // A lookup on an array or a bare value finds nothing instead of throwing.
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

}  // namespace

std::optional<Value> parseObject(std::string_view text) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // it also gives none.
    auto parsed = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<std::string> stringMember(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> boolMember(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> numberMember(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    // An integer member converts here too, so 3 reads as 3.0.
    return v->get<double>();
}

std::optional<std::int64_t> integerMember(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // A float counts only when it is finite, whole and below 9e15 in magnitude, where a double
        // still holds every integer exactly. So 42.0 gives 42, while 42.5 and 1e16 give none.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

const Value* objectMember(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    return v != nullptr && v->is_object() ? v : nullptr;
}

const Value* arrayMember(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    return v != nullptr && v->is_array() ? v : nullptr;
}

}  // namespace corvane::json
