#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/linux/KeyCharacter.hpp"
#include "platform/linux/XkbLayoutLookup.hpp"

namespace corvane {
namespace {

struct Lookup {
    const char* name;
    const char* layout;
    const char* variant;
    char32_t character;
    std::optional<KeyChord> chord;
};

void PrintTo(const Lookup& row, std::ostream* out) {
    *out << row.name;
}

class XkbLayoutLookupTest : public ::testing::TestWithParam<Lookup> {};

TEST_P(XkbLayoutLookupTest, FindsTheKeysOfTheCharacter) {
    const auto lookup = XkbLayoutLookup::compile({GetParam().layout, GetParam().variant});
    ASSERT_NE(lookup, nullptr) << "xkb-data has no layout " << GetParam().layout;
    const auto chord = lookup->find(GetParam().character);
    ASSERT_EQ(chord.has_value(), GetParam().chord.has_value());
    if (!chord) return;
    EXPECT_EQ(chord->key, GetParam().chord->key);
    EXPECT_EQ(chord->modifiers, GetParam().chord->modifiers);
}

KeyChord plain(std::uint16_t key) {
    return {key, {}};
}
KeyChord shifted(std::uint16_t key) {
    return {key, {KEY_LEFTSHIFT}};
}
KeyChord altGr(std::uint16_t key) {
    return {key, {KEY_RIGHTALT}};
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, XkbLayoutLookupTest,
    ::testing::Values(
        Lookup{"UsLetterPlain", "us", "", U'a', plain(KEY_A)},
        Lookup{"UsCapitalWithShift", "us", "", U'Q', shifted(KEY_Q)},
        Lookup{"UsAtWithShift", "us", "", U'@', shifted(KEY_2)},
        Lookup{"UsSpace", "us", "", U' ', plain(KEY_SPACE)},
        // Shift+9 on the main block, not the keypad's own parenthesis key.
        Lookup{"UsParenthesisOnTheMainBlock", "us", "", U'(', shifted(KEY_9)},
        Lookup{"UsHasNoUmlaut", "us", "", U'\u00F6', std::nullopt},
        Lookup{"UsHasNothingBeyondTheBasicPlane", "us", "", U'\U0001F600', std::nullopt},
        Lookup{"GermanAtWithAltGr", "de", "", U'@', altGr(KEY_Q)},
        Lookup{"GermanEuroWithAltGr", "de", "", U'\u20AC', altGr(KEY_E)},
        Lookup{"GermanLevelFourWithShiftAndAltGr", "de", "", U'\u00BF',
               KeyChord{KEY_MINUS, {KEY_LEFTSHIFT, KEY_RIGHTALT}}},
        Lookup{"GermanZOnTheYKey", "de", "", U'z', plain(KEY_Y)},
        Lookup{"GermanYOnTheZKey", "de", "", U'y', plain(KEY_Z)},
        Lookup{"GermanUmlautPlain", "de", "", U'\u00F6', plain(KEY_SEMICOLON)},
        // A dead key gives no character by itself; without dead keys it does.
        Lookup{"GermanCircumflexIsDead", "de", "", U'^', std::nullopt},
        Lookup{"GermanNoDeadKeysCircumflex", "de", "nodeadkeys", U'^', plain(KEY_GRAVE)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XkbLayoutLookupCompileTest, UnknownLayoutIsNone) {
    EXPECT_EQ(XkbLayoutLookup::compile({"corvane-no-such-layout", ""}), nullptr);
    EXPECT_EQ(XkbLayoutLookup::compile({"us", "corvane-no-such-variant"}), nullptr);
}

struct Text {
    const char* name;
    std::string utf8;
    std::optional<char32_t> character;
};

void PrintTo(const Text& row, std::ostream* out) {
    *out << row.name;
}

class TypableCharacterTest : public ::testing::TestWithParam<Text> {};

TEST_P(TypableCharacterTest, ReadsOneTypableScalar) {
    EXPECT_EQ(typableCharacter(GetParam().utf8), GetParam().character);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypableCharacterTest,
    ::testing::Values(
        Text{"Ascii", "a", U'a'}, Text{"TwoBytes", "\xC3\xB6", U'\u00F6'},
        Text{"ThreeBytes", "\xE2\x82\xAC", U'\u20AC'},
        Text{"FourBytes", "\xF0\x9F\x98\x80", U'\U0001F600'}, Text{"Empty", "", std::nullopt},
        Text{"TwoCharacters", "ab", std::nullopt}, Text{"Tab", "\t", std::nullopt},
        Text{"Newline", "\n", std::nullopt}, Text{"Nul", std::string(1, '\0'), std::nullopt},
        Text{"Delete", "\x7F", std::nullopt}, Text{"C1Control", "\xC2\x85", std::nullopt},
        Text{"Overlong", "\xC0\xAF", std::nullopt}, Text{"Surrogate", "\xED\xA0\x80", std::nullopt},
        Text{"Truncated", "\xE2\x82", std::nullopt}, Text{"LoneContinuation", "\x82", std::nullopt},
        Text{"PastUnicode", "\xF4\x90\x80\x80", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
