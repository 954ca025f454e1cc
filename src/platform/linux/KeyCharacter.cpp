#include "platform/linux/KeyCharacter.hpp"

#include <cstddef>
#include <cstdint>

namespace corvane {

namespace {

struct Form {
    std::size_t length;
    char32_t leadBits;  // the payload bits the lead byte keeps
    char32_t smallest;  // below this the form is overlong
};

std::optional<Form> formOf(std::uint8_t lead) {
    if (lead < 0x80) return Form{1, 0x7F, 0};
    if ((lead & 0xE0) == 0xC0) return Form{2, 0x1F, 0x80};
    if ((lead & 0xF0) == 0xE0) return Form{3, 0x0F, 0x800};
    if ((lead & 0xF8) == 0xF0) return Form{4, 0x07, 0x10000};
    return std::nullopt;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<char32_t> typableCharacter(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto form = formOf(static_cast<std::uint8_t>(utf8[0]));
    if (!form || utf8.size() != form->length) return std::nullopt;
    char32_t c = static_cast<std::uint8_t>(utf8[0]) & form->leadBits;
    for (std::size_t i = 1; i < utf8.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte & 0x3F);
    }
    if (c < form->smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    if (isControl(c)) return std::nullopt;
    return c;
}

}  // namespace corvane
