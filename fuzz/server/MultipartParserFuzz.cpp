// Multipart uploads: the first line is the Content-Type header value, the
// rest is the body.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "FuzzCheck.hpp"
#include "http/HeaderParameters.hpp"
#include "http/MultipartParser.hpp"

using corvane::server::HeaderParameters;
using corvane::server::MultipartParser;
using corvane::server::MultipartPart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The Content-Type value is everything before the first newline. With no newline, substr(0,
    // npos) takes the whole input and the body is empty.
    const auto newline = input.find('\n');
    const auto contentType = input.substr(0, newline);
    const auto body =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const auto header = HeaderParameters::parse(contentType);
    // Header tokens and parameter names must come back with no ASCII uppercase letters.
    for (const char c : header.token) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    for (const auto& [name, value] : header.parameters) {
        for (const char c : name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    }

    if (const auto boundary = MultipartParser::boundaryOf(contentType)) {
        // A boundary, when found, is from 1 to 70 bytes long.
        FUZZ_CHECK(!boundary->empty() && boundary->size() <= 70);
    }
    const auto result = MultipartParser::parse(contentType, body);
    if (const auto* parts = std::get_if<std::vector<MultipartPart>>(&result)) {
        for (const auto& part : *parts) {
            FUZZ_CHECK(!part.name.empty());
            // Part bytes are handed on unchanged: they are a piece of the body.
            FUZZ_CHECK(body.find(part.data) != std::string_view::npos);
        }
    } else {
        // A refusal carries a non-empty message.
        FUZZ_CHECK(!std::get<std::string>(result).empty());
    }
    return 0;
}
