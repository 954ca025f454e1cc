// Form bodies and query strings as the service decodes them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.hpp"
#include "http/FormDecoder.hpp"

using corvane::server::FormDecoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fields = FormDecoder::decode(text);
    if (fields) {
        // Decoding only ever shrinks the text.
        for (const auto& [name, value] : *fields) FUZZ_CHECK(name.size() + value.size() <= size);
    }
    for (const bool plusIsSpace : {false, true}) {
        if (const auto decoded = FormDecoder::percentDecode(text, plusIsSpace)) {
            FUZZ_CHECK(decoded->size() <= size);
        }
    }
    return 0;
}
