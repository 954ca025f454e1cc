// The preferences file as it is read at start: whatever it holds, what is
// kept must survive being written back and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.hpp"
#include "support/PreferencesCodec.hpp"

using corvane::PreferencesCodec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto values =
        PreferencesCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!values) return 0;
    const auto again = PreferencesCodec::decode(PreferencesCodec::encode(*values));
    FUZZ_CHECK(again && *again == *values);
    return 0;
}
