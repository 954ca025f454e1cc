#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace corvane::server {

// Typed, validated access to the members of one request: a JSON object, or
// the text fields of a form, a query string or a multipart body. Every
// failed check throws ApiError 400 naming the member, so handlers read their
// input in a few lines and never store a value of the wrong type.
class FieldReader {
 public:
  explicit FieldReader(nlohmann::json object);
  explicit FieldReader(std::map<std::string, std::string> textFields);

  // Identifiers: integers above 0 (JSON integers, or decimal text).
  std::int64_t id(const std::string& name) const;
  std::optional<std::int64_t> optionalId(const std::string& name) const;

  // Strings of at most maxBytes bytes; required ones must not be empty.
  std::string string(const std::string& name, std::size_t maxBytes) const;
  std::optional<std::string> optionalString(const std::string& name, std::size_t maxBytes) const;

  std::optional<bool> optionalBoolean(const std::string& name) const;
  bool boolean(const std::string& name) const;
  // Finite numbers within [min, max].
  std::optional<double> optionalNumber(const std::string& name, double min, double max) const;
  std::optional<std::int64_t> optionalInteger(const std::string& name, std::int64_t min, std::int64_t max) const;

  bool has(const std::string& name) const;

 private:
  const nlohmann::json* member(const std::string& name) const;
  std::variant<nlohmann::json, std::map<std::string, std::string>> source_;
};

}  // namespace corvane::server
