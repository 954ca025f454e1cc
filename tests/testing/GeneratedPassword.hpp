#pragma once

#include <random>
#include <string>

#include "support/SecretText.hpp"

namespace corvane::testing {

// A password nobody wrote down: `shape` followed by random letters, so that
// a test can look for it in output without it ever being known beforehand.
inline SecretText generatedPassword(const std::string& shape = {}) {
    static std::mt19937_64 random{std::random_device{}()};
    std::string text = shape;
    for (int i = 0; i < 12; ++i) text += static_cast<char>('a' + random() % 26);
    return SecretText(text);
}

}  // namespace corvane::testing
