#pragma once

#include <map>
#include <string>
#include <string_view>

namespace corvane::server {

// Splits a header value such as `form-data; name="a;b"; filename=x.jpg` into
// its leading token and its parameters. Parameter names are lower-cased;
// quoted values lose their quotes and backslash escapes. Shared by the
// Content-Type and Content-Disposition readers.
struct HeaderParameters {
  std::string token;  // "form-data", "multipart/form-data", lower-cased
  std::map<std::string, std::string> parameters;

  static HeaderParameters parse(std::string_view value);
};

}  // namespace corvane::server
