#include <gtest/gtest.h>

#include "support/Base64.hpp"
#include "support/Hex.hpp"
#include "support/Json.hpp"

namespace corvane {
namespace {

TEST(Base64Test, RoundTripsEveryLengthAndRejectsBadText) {
    Bytes bytes;
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << n;
        bytes.push_back(static_cast<std::uint8_t>(0xf0 + n));
    }
    EXPECT_EQ(base64Encode(Bytes{'f', 'o', 'o', 'b'}), "Zm9vYg==");
    for (const char* bad : {"Zm9", "Zm9v!A==", "Zg=a", "=Zm9", "Zg==Zg=="}) {
        EXPECT_FALSE(base64Decode(bad)) << bad;
    }
}

TEST(HexTest, EncodesInTheAskedCaseAndDecodesEither) {
    const Bytes bytes{0x00, 0x0a, 0x7f, 0xc5, 0xff};
    EXPECT_EQ(hexEncode(bytes, HexCase::lower), "000a7fc5ff");
    EXPECT_EQ(hexEncode(bytes, HexCase::upper), "000A7FC5FF");
    EXPECT_EQ(hexDecode("000a7FC5fF"), bytes);
    EXPECT_EQ(hexDecode(""), Bytes{});
    EXPECT_EQ(hexEncode(Bytes{}, HexCase::lower), "");
    for (const char* bad : {"0", "abc", "0g", "g0", " 00", "00 ", "0x00", "-1"}) {
        EXPECT_FALSE(hexDecode(bad)) << bad;
    }
}

TEST(JsonTest, MembersOfAnotherTypeReadAsAbsent) {
    const auto object = json::parseObject(
        R"({"s": "text", "b": true, "i": 3, "f": 2.5, "whole": 4.0, "n": null, "o": {}, "a": []})");
    ASSERT_TRUE(object);
    EXPECT_EQ(json::stringMember(*object, "s"), "text");
    EXPECT_FALSE(json::stringMember(*object, "i"));
    EXPECT_EQ(json::boolMember(*object, "b"), true);
    EXPECT_FALSE(json::boolMember(*object, "i")) << "no number-to-bool coercion";
    EXPECT_EQ(json::numberMember(*object, "i"), 3.0);
    EXPECT_EQ(json::integerMember(*object, "whole"), 4);
    EXPECT_FALSE(json::integerMember(*object, "f"));
    EXPECT_FALSE(json::numberMember(*object, "n"));
    EXPECT_NE(json::objectMember(*object, "o"), nullptr);
    EXPECT_EQ(json::objectMember(*object, "a"), nullptr);
    EXPECT_FALSE(json::stringMember(*object, "missing"));
}

TEST(JsonTest, ParseObjectRefusesEverythingButAnObject) {
    for (const char* text : {"", "[]", "3", "\"s\"", "{", "{\"a\":1}}", "nul"}) {
        EXPECT_FALSE(json::parseObject(text)) << text;
    }
}

}  // namespace
}  // namespace corvane
