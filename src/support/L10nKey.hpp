#pragma once

#include <string_view>

namespace corvane {

// A localization key such as "proximity.near". Written out as
// L10nKey("proximity.near") wherever the code names one, so the string-table test can
// find every key the code uses.
struct L10nKey {
    constexpr explicit L10nKey(std::string_view k) : key(k) {}
    std::string_view key;
    friend constexpr bool operator==(L10nKey, L10nKey) = default;
};

}  // namespace corvane
