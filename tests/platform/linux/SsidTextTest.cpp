#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/SsidText.hpp"

namespace corvane {
namespace {

struct Name {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;
};

// The row's name in failures, not its bytes.
void PrintTo(const Name& row, std::ostream* out) {
    *out << row.name;
}

class SsidTextTest : public ::testing::TestWithParam<Name> {};

TEST_P(SsidTextTest, ReadsAsExpected) {
    EXPECT_EQ(ssidText(GetParam().bytes), GetParam().text);
}

// Names that are valid UTF-8 come back byte for byte; every other one is
// read as ISO 8859-1, whole, even where part of it would pass as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Names, SsidTextTest,
    ::testing::Values(
        Name{"Ascii", {'H', 'o', 'm', 'e'}, "Home"}, Name{"Empty", {}, std::nullopt},
        Name{"Utf8TwoBytes", {'C', 'a', 'f', 0xC3, 0xA9}, "Caf\xC3\xA9"},
        Name{"Utf8CombiningAccentNotNormalised", {'e', 0xCC, 0x81}, "e\xCC\x81"},
        Name{"Utf8FourBytes", {0xF0, 0x9F, 0x93, 0xB6}, "\xF0\x9F\x93\xB6"},
        Name{"ControlAndNulBytesAreValidUtf8", {'a', 0x00, '\n'}, std::string("a\0\n", 3)},
        Name{"Latin1", {'C', 'a', 'f', 0xE9}, "Caf\xC3\xA9"},
        Name{"Latin1WithAValidPairInside", {0xC3, 0xA9, 0xFF}, "\xC3\x83\xC2\xA9\xC3\xBF"},
        Name{"LoneContinuationByte", {0x80}, "\xC2\x80"},
        Name{"TruncatedAtTheEnd", {'a', 0xE2, 0x82}, "a\xC3\xA2\xC2\x82"},
        Name{"OverlongSlash", {0xC0, 0xAF}, "\xC3\x80\xC2\xAF"},
        Name{"OverlongThreeBytes", {0xE0, 0x80, 0xAF}, "\xC3\xA0\xC2\x80\xC2\xAF"},
        Name{"Surrogate", {0xED, 0xA0, 0x80}, "\xC3\xAD\xC2\xA0\xC2\x80"},
        Name{"PastU10FFFF", {0xF4, 0x90, 0x80, 0x80}, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        Name{"LastCodePoint", {0xF4, 0x8F, 0xBF, 0xBF}, "\xF4\x8F\xBF\xBF"}),
    [](const ::testing::TestParamInfo<Name>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane
