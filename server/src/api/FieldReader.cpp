/*
 * Implements the typed readers over a source that holds either a parsed JSON object or a map of
 * text fields. Each reader first branches on which alternative the variant holds, then checks
 * type, range or length, and throws ApiError 400 through invalid or missing on any failure. The
 * optional readers return nullopt only when the member is absent (or, in JSON, null), never for a
 * malformed value. The required readers wrap them and turn absence into missing_field.
 */
#include "api/FieldReader.hpp"

#include <charconv>
#include <cmath>

#include "api/ApiError.hpp"
#include "api/Utf8.hpp"

namespace corvane::server {
namespace {

[[noreturn]] void invalid(const std::string& name, const std::string& expectation) {
  throw ApiError(400, "invalid_field", "\"" + name + "\" must be " + expectation);
}

[[noreturn]] void missing(const std::string& name) {
  throw ApiError(400, "missing_field", "\"" + name + "\" is required");
}

// Accepts only a nonempty decimal text that from_chars consumes to the end, so "12a" and "" give
// nullopt. A leading '-' parses, but '+' and whitespace do not, and a value beyond int64 sets ec
// and gives nullopt.
std::optional<std::int64_t> parseDecimal(const std::string& text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

FieldReader::FieldReader(nlohmann::json object) : source_(std::move(object)) {}

FieldReader::FieldReader(std::map<std::string, std::string> textFields) : source_(std::move(textFields)) {}

// Only reached when source_ holds JSON; every caller tests for the text map with get_if first,
// since std::get would throw on the other alternative.
const nlohmann::json* FieldReader::member(const std::string& name) const {
  const auto& object = std::get<nlohmann::json>(source_);
  const auto it = object.find(name);
  // A JSON null counts as absent: "no value" is what a client means by it.
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// For text fields a key that is present with an empty value still counts as present; for JSON a
// null member does not.
bool FieldReader::has(const std::string& name) const {
  if (const auto* text = std::get_if<std::map<std::string, std::string>>(&source_)) return text->contains(name);
  return member(name) != nullptr;
}

std::optional<std::int64_t> FieldReader::optionalInteger(const std::string& name, std::int64_t min,
                                                         std::int64_t max) const {
  std::optional<std::int64_t> value;
  // Built before parsing so both branches report the same wording, e.g. min 0 and max 100 give "an
  // integer from 0 to 100".
  const std::string expectation = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (const auto* text = std::get_if<std::map<std::string, std::string>>(&source_)) {
    const auto it = text->find(name);
    if (it == text->end()) return std::nullopt;
    value = parseDecimal(it->second);
    if (!value) invalid(name, expectation);
  } else {
    const auto* m = member(name);
    if (!m) return std::nullopt;
    // JSON floats such as 3.0 fail here because they are not integers; strings such as "3" are
    // refused as well.
    if (m->is_number_integer()) {
      // Unsigned JSON integers above INT64_MAX would wrap; refuse them.
      if (m->is_number_unsigned() && m->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        invalid(name, expectation);
      }
      value = m->get<std::int64_t>();
    } else {
      invalid(name, expectation);
    }
  }
  // The range check covers both sources, e.g. battery_level "101" from a form and 101 in JSON fail
  // alike.
  if (*value < min || *value > max) invalid(name, expectation);
  return value;
}

// Zero and negative values are refused as identifiers.
std::optional<std::int64_t> FieldReader::optionalId(const std::string& name) const {
  return optionalInteger(name, 1, INT64_MAX);
}

std::int64_t FieldReader::id(const std::string& name) const {
  auto value = optionalId(name);
  if (!value) missing(name);
  return *value;
}

// Only text fields are checked for UTF-8 here; the limit counts bytes, not characters.
std::optional<std::string> FieldReader::optionalString(const std::string& name, std::size_t maxBytes) const {
  std::string value;
  if (const auto* text = std::get_if<std::map<std::string, std::string>>(&source_)) {
    const auto it = text->find(name);
    if (it == text->end()) return std::nullopt;
    if (!isValidUtf8(it->second)) invalid(name, "valid UTF-8 text");
    value = it->second;
  } else {
    const auto* m = member(name);
    if (!m) return std::nullopt;
    if (!m->is_string()) invalid(name, "a string");
    value = m->get<std::string>();
  }
  if (value.size() > maxBytes) invalid(name, "at most " + std::to_string(maxBytes) + " bytes long");
  return value;
}

std::string FieldReader::string(const std::string& name, std::size_t maxBytes) const {
  auto value = optionalString(name, maxBytes);
  // A present but empty string is treated the same as an absent one.
  if (!value || value->empty()) missing(name);
  return *value;
}

std::optional<bool> FieldReader::optionalBoolean(const std::string& name) const {
  if (const auto* text = std::get_if<std::map<std::string, std::string>>(&source_)) {
    const auto it = text->find(name);
    if (it == text->end()) return std::nullopt;
    // Only the four literals "true", "1", "false" and "0" are accepted, so "yes" or "TRUE" fail;
    // JSON needs a real boolean and refuses 1.
    if (it->second == "true" || it->second == "1") return true;
    if (it->second == "false" || it->second == "0") return false;
    invalid(name, "true or false");
  }
  const auto* m = member(name);
  if (!m) return std::nullopt;
  if (!m->is_boolean()) invalid(name, "true or false");
  return m->get<bool>();
}

bool FieldReader::boolean(const std::string& name) const {
  auto value = optionalBoolean(name);
  if (!value) missing(name);
  return *value;
}

std::optional<double> FieldReader::optionalNumber(const std::string& name, double min, double max) const {
  const std::string expectation = "a number from " + nlohmann::json(min).dump() + " to " + nlohmann::json(max).dump();
  double value = 0;
  // Numbers are read only from JSON bodies; a text source fails even when the member is absent.
  if (std::holds_alternative<std::map<std::string, std::string>>(source_)) {
    invalid(name, "sent in a JSON body");
  }
  const auto* m = member(name);
  if (!m) return std::nullopt;
  if (!m->is_number()) invalid(name, expectation);
  value = m->get<double>();
  // Refuses NaN and infinities along with out-of-range values.
  if (!std::isfinite(value) || value < min || value > max) invalid(name, expectation);
  return value;
}

}  // namespace corvane::server
