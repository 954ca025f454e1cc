#include "platform/BluetoothUuid.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct ParseRow {
    const char* name;
    const char* text;
    std::optional<std::string> rendered;  // none: does not parse
    const char* full;
};

class BluetoothUuidParseTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(BluetoothUuidParseTest, ParsesAndRenders) {
    const auto uuid = BluetoothUuid::parse(GetParam().text);
    ASSERT_EQ(uuid.has_value(), GetParam().rendered.has_value());
    if (!uuid) return;
    EXPECT_EQ(uuid->toString(), *GetParam().rendered);
    EXPECT_EQ(uuid->fullString(), GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BluetoothUuidParseTest,
    ::testing::Values(
        ParseRow{"Full128LowerCase", "6e400003-b5a3-f393-e0a9-e50e24dcca9e",
                 "6E400003-B5A3-F393-E0A9-E50E24DCCA9E", "6E400003-B5A3-F393-E0A9-E50E24DCCA9E"},
        ParseRow{"Short16", "180d", "180D", "0000180D-0000-1000-8000-00805F9B34FB"},
        ParseRow{"Short32", "1234ABCD", "1234ABCD", "1234ABCD-0000-1000-8000-00805F9B34FB"},
        ParseRow{"Empty", "", std::nullopt, ""},
        ParseRow{"NoHyphens", "6e400003b5a3f393e0a9e50e24dcca9e", std::nullopt, ""},
        ParseRow{"HyphenMisplaced", "6e40000-3b5a3-f393-e0a9-e50e24dcca9e", std::nullopt, ""},
        ParseRow{"NonHexDigit", "6e400003-b5a3-f393-e0a9-e50e24dcca9g", std::nullopt, ""},
        ParseRow{"Braced", "{6e400003-b5a3-f393-e0a9-e50e24dcca9}", std::nullopt, ""},
        ParseRow{"ThreeDigits", "18d", std::nullopt, ""},
        ParseRow{"TrailingBlank", "180D ", std::nullopt, ""}),
    [](const auto& row) { return row.param.name; });

TEST(BluetoothUuidTest, ShortFormsEqualTheirFullSpelling) {
    EXPECT_EQ(BluetoothUuid::parse("180D"), BluetoothUuid::parse("0000180d-0000-1000-8000-00805f9b34fb"));
    EXPECT_EQ(BluetoothUuid::parse("0000180D"), BluetoothUuid::parse("180D"));
    EXPECT_NE(BluetoothUuid::parse("180D"), BluetoothUuid::parse("180E"));
}

}  // namespace
}  // namespace corvane
