#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::json {

using Value = nlohmann::json;

// Parses text that must hold a JSON object; anything else (malformed text,
// an array, a bare value) is none. Never throws.
std::optional<Value> parseObject(std::string_view text);

// Member lookups that treat a missing member or one of another type as
// absent. Numbers: integers and floating point values both count as numbers;
// `integerMember` accepts only integral values.
std::optional<std::string> stringMember(const Value& object, std::string_view key);
std::optional<bool> boolMember(const Value& object, std::string_view key);
std::optional<double> numberMember(const Value& object, std::string_view key);
std::optional<std::int64_t> integerMember(const Value& object, std::string_view key);
const Value* objectMember(const Value& object, std::string_view key);
const Value* arrayMember(const Value& object, std::string_view key);

}  // namespace corvane::json
