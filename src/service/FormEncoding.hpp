#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::form {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte of the UTF-8 text except the unreserved
// characters (letters, digits, "-", ".", "_", "~"). A "+" therefore travels
// as "%2B" and never decodes to a space.
std::string encodeValue(std::string_view text);

// "key=value" pairs joined with "&"; keys are plain ASCII and go as they are.
std::string encode(const Fields& fields);

}  // namespace corvane::form
