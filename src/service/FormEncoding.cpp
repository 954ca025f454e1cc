#include "service/FormEncoding.hpp"

#include "support/Hex.hpp"

namespace corvane::form {

std::string encodeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            appendHexByte(out, byte, HexCase::upper);
        }
    }
    return out;
}

std::string encode(const Fields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out.push_back('&');
        out += key;
        out.push_back('=');
        out += encodeValue(value);
    }
    return out;
}

}  // namespace corvane::form
