/*
 * Checks the rotating code helpers: HMAC-SHA-256 against fixed key, data and MAC vectors, the
 * 30-second time step, the code derived from a secret and a step, the matching window and hex
 * secret decoding. matches() takes the secret as hex text and a wall time, and accepts a value
 * only when it equals, byte for byte and in length, the code of the current step or of either
 * neighbouring step. kStepStart is the first instant of a step, so adding 29999 ms stays inside
 * it.
 */
#include "proximity/RotatingCode.hpp"

#include <gtest/gtest.h>

#include "support/Hex.hpp"

namespace corvane {
namespace {

constexpr std::string_view kSecret = "5ec329bf08374200644b801c069ae81bb7a088784df486fb3f98519016d9b199";
// 2026-01-01T00:00:00Z, the first second of a 30-second step.
const WallTime kStepStart = WallTime{} + std::chrono::seconds(1767225600);

// value() throws std::bad_optional_access on text that does not decode, which fails the test
// instead of going on with no bytes.
Bytes hex(std::string_view text) { return hexDecode(text).value(); }
// Takes the characters' raw bytes with no decoding, so the text message vectors are hashed exactly
// as written.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Lower-case hex, high nibble first: a byte 0xa5 gives 'a' then '5'.
std::string toHex(const RotatingCode::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (auto b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

struct HmacVector {
    const char* name;
    Bytes key;
    Bytes data;
    const char* mac;
};

class HmacSha256Rfc4231 : public ::testing::TestWithParam<HmacVector> {};

// Passes the data as pointer and length; the 131-byte key rows cover keys longer than the hash
// block, which HMAC hashes before use.
TEST_P(HmacSha256Rfc4231, MatchesTheTestVector) {
    const auto& v = GetParam();
    EXPECT_EQ(toHex(RotatingCode::hmacSha256(v.key, v.data.data(), v.data.size())), v.mac);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4231, HmacSha256Rfc4231,
    ::testing::Values(
        HmacVector{"Case1", Bytes(20, 0x0b), bytesOf("Hi There"),
                   "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacVector{"Case2ShortKey", bytesOf("Jefe"), bytesOf("what do ya want for nothing?"),
                   "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        HmacVector{"Case3", Bytes(20, 0xaa), Bytes(50, 0xdd),
                   "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        HmacVector{"Case4", hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), Bytes(50, 0xcd),
                   "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        HmacVector{"Case6LongKey", Bytes(131, 0xaa),
                   bytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
                   "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        HmacVector{"Case7LongKeyAndData", Bytes(131, 0xaa),
                   bytesOf("This is a test using a larger than block-size key and a larger than "
                           "block-size data. The key needs to be hashed before being used by the "
                           "HMAC algorithm."),
                   "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"}),
    [](const auto& row) { return row.param.name; });

// 1767225600 s / 30 = 58907520 exactly; 29.999 s later the whole seconds are 1767225629, still
// 58907520 after division, and 30 s later it becomes 58907521.
TEST(RotatingCodeTest, TimeStepCutsTheFractionThenDividesByThirty) {
    EXPECT_EQ(RotatingCode::timeStep(kStepStart), 58907520);
    EXPECT_EQ(RotatingCode::timeStep(kStepStart + std::chrono::milliseconds(29999)), 58907520);
    EXPECT_EQ(RotatingCode::timeStep(kStepStart + std::chrono::seconds(30)), 58907521);
}

// The code computed for this step must be accepted by matches() at kStepStart, and so must two
// other fixed codes, all three checked at that same instant.
TEST(RotatingCodeTest, CodeIsTheHmacOfTheBigEndianStep) {
    // Computed apart, with Python's hmac module.
    const auto code = RotatingCode::codeFor(hex(kSecret), 58907520);
    EXPECT_EQ(Bytes(code.begin(), code.end()), hex("9977939d8986d852"));
    EXPECT_TRUE(RotatingCode::matches(hex("9977939d8986d852"), kSecret, kStepStart));
    EXPECT_TRUE(RotatingCode::matches(hex("654813f65452012f"), kSecret, kStepStart));
    EXPECT_TRUE(RotatingCode::matches(hex("136fc93f63f57251"), kSecret, kStepStart));
}

struct OffsetRow {
    const char* name;
    std::int64_t offset;
    bool accepted;
};

class RotatingCodeOffsetTest : public ::testing::TestWithParam<OffsetRow> {};

TEST_P(RotatingCodeOffsetTest, OnlyTheNeighbouringStepsAreAccepted) {
    // The code is built for a step offset from kStepStart's step, so each row checks one distance
    // between the sender's step and the verifier's clock.
    const auto code = RotatingCode::codeFor(hex(kSecret), RotatingCode::timeStep(kStepStart) +
                                                              GetParam().offset);
    // Anywhere inside the current step, also its very last moment.
    for (auto at : {kStepStart, kStepStart + std::chrono::milliseconds(29999)}) {
        // Copies the fixed-size code into Bytes, the type matches() takes.
        EXPECT_EQ(RotatingCode::matches(Bytes(code.begin(), code.end()), kSecret, at),
                  GetParam().accepted);
    }
}

// The window is one step each way: with kStepStart at step 58907520, codes for 58907519 to
// 58907521 pass, and 58907518 or 58907522 do not.
INSTANTIATE_TEST_SUITE_P(Steps, RotatingCodeOffsetTest,
                         ::testing::Values(OffsetRow{"TwoBehind", -2, false},
                                           OffsetRow{"OneBehind", -1, true},
                                           OffsetRow{"Current", 0, true},
                                           OffsetRow{"OneAhead", 1, true},
                                           OffsetRow{"TwoAhead", 2, false}),
                         [](const auto& row) { return row.param.name; });

struct ValueRow {
    const char* name;
    std::string secret;
    Bytes value;
    bool accepted;
};

class RotatingCodeValueTest : public ::testing::TestWithParam<ValueRow> {};

TEST_P(RotatingCodeValueTest, Matches) {
    EXPECT_EQ(RotatingCode::matches(GetParam().value, GetParam().secret, kStepStart),
              GetParam().accepted);
}

// The secret is decoded case-insensitively, but a value must be exactly the code's 8 bytes:
// sixteen bytes starting with the right code, seven bytes of it or one changed byte all fail, and
// an odd-length or non-hex secret makes any value fail.
INSTANTIATE_TEST_SUITE_P(
    Values, RotatingCodeValueTest,
    ::testing::Values(
        ValueRow{"UpperCaseSecret", "5ECFA25F3FB713F8791AC75AA989EE27ADCEB314C7F0DFA220D28DE5E377EAF1",
                 hex("9977939d8986d852"), true},
        ValueRow{"SixteenBytesWithTheRightPrefix", std::string(kSecret),
                 hex("9977939d8986d852136fc93f63f57251"), false},
        ValueRow{"SevenBytes", std::string(kSecret), hex("99e18fb52c6349"), false},
        ValueRow{"OneByteWrong", std::string(kSecret), hex("9944f1c643b38845"), false},
        ValueRow{"OddLengthSecret", std::string(kSecret) + "0", hex("9977939d8986d852"), false},
        ValueRow{"NonHexSecret", "5ec2n9k7o5e1i3q4z9m1u5j9u3j8w5020260945527435168999aihzzlgzsnojk",
                 hex("9977939d8986d852"), false}),
    [](const auto& row) { return row.param.name; });

// decodeSecret returns an empty byte vector for empty text and nullopt for an odd length, a 0x
// prefix or a space, since every character must be a hex digit read in pairs.
TEST(RotatingCodeTest, SecretDecoding) {
    EXPECT_EQ(RotatingCode::decodeSecret("00fFa0"), (Bytes{0x00, 0xff, 0xa0}));
    EXPECT_EQ(RotatingCode::decodeSecret(""), Bytes{});
    EXPECT_EQ(RotatingCode::decodeSecret("abc"), std::nullopt);
    EXPECT_EQ(RotatingCode::decodeSecret("0x12"), std::nullopt);
    EXPECT_EQ(RotatingCode::decodeSecret("12 3"), std::nullopt);
}

}  // namespace
}  // namespace corvane
