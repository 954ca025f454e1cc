#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane::server {

// One part of a multipart/form-data body.
struct MultipartPart {
  std::string name;                     // the Content-Disposition "name"
  std::optional<std::string> filename;  // present for file parts
  std::optional<std::string> contentType;
  std::string data;  // the part's bytes, unchanged
};

// Parses multipart/form-data (RFC 7578) from the Content-Type header value
// and the raw body. It is strict about structure, because a half-understood
// upload must be refused rather than stored: every part needs a form-data
// disposition with a name, and the closing delimiter must be there.
class MultipartParser {
 public:
  using Result = std::variant<std::vector<MultipartPart>, std::string /* error text */>;

  static Result parse(std::string_view contentType, std::string_view body);

  // The boundary parameter of a multipart Content-Type; nothing when absent
  // or longer than the 70 characters the format allows.
  static std::optional<std::string> boundaryOf(std::string_view contentType);
};

}  // namespace corvane::server
