#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lock/PasswordKeyStrokes.hpp"

namespace corvane {
namespace {

// A stroke as text: "v<char>" / "^<char>" for a character pressed and
// released, "v⏎" / "^⏎" for Return.
std::vector<std::string> described(const std::vector<KeyStroke>& strokes) {
    std::vector<std::string> out;
    for (const auto& stroke : strokes) {
        const std::string what = stroke.key == KeyStroke::Key::returnKey
                                     ? std::string("⏎")
                                     : std::string(stroke.text.reveal());
        out.push_back((stroke.down ? "v" : "^") + what);
    }
    return out;
}

struct Valid {
    const char* name;
    std::string text;
    std::vector<std::string> strokes;
};

class PasswordKeyStrokesValidTest : public ::testing::TestWithParam<Valid> {};

TEST_P(PasswordKeyStrokesValidTest, EachScalarIsPressedAndReleasedThenReturn) {
    const auto strokes = passwordKeyStrokes(GetParam().text);
    ASSERT_TRUE(strokes);
    EXPECT_EQ(described(*strokes), GetParam().strokes);
    // Return carries no text: only characters do.
    EXPECT_TRUE(strokes->back().text.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordKeyStrokesValidTest,
    ::testing::Values(
        Valid{
            "threeCharactersEightEvents", "a1$", {"va", "^a", "v1", "^1", "v$", "^$", "v⏎", "^⏎"}},
        Valid{"emptyPasswordIsJustReturn", "", {"v⏎", "^⏎"}},
        // Two-, three- and four-byte scalars each stay whole in one stroke.
        Valid{"multiByteScalars", "ñ€😀", {"vñ", "^ñ", "v€", "^€", "v😀", "^😀", "v⏎", "^⏎"}},
        // A flag is two scalars, typed one after the other.
        Valid{"flagIsTwoScalars",
              "🇪🇸",
              {"v\xF0\x9F\x87\xAA", "^\xF0\x9F\x87\xAA", "v\xF0\x9F\x87\xB8", "^\xF0\x9F\x87\xB8",
               "v⏎", "^⏎"}},
        Valid{"highestScalar",
              "\xF4\x8F\xBF\xBF",
              {"v\xF4\x8F\xBF\xBF", "^\xF4\x8F\xBF\xBF", "v⏎", "^⏎"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Invalid {
    const char* name;
    std::string text;
};

class PasswordKeyStrokesInvalidTest : public ::testing::TestWithParam<Invalid> {};

TEST_P(PasswordKeyStrokesInvalidTest, NothingAtAll) {
    EXPECT_FALSE(passwordKeyStrokes(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PasswordKeyStrokesInvalidTest,
    ::testing::Values(Invalid{"strayContinuation", "ab\x80"}, Invalid{"cutAtTheEnd", "ab\xE2\x82"},
                      Invalid{"cutInTheMiddle", "a\xE2\x82z"}, Invalid{"overlongSlash", "\xC0\xAF"},
                      Invalid{"overlongThreeBytes", "\xE0\x80\xAF"},
                      Invalid{"surrogate", "\xED\xA0\x80"},
                      Invalid{"beyondUnicode", "\xF4\x90\x80\x80"}, Invalid{"neverALead", "\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
