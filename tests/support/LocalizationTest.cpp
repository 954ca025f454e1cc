#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/Localization.hpp"

namespace corvane {
namespace {

// Every L10nKey("...") written anywhere in the sources.
std::set<std::string> keysUsedInCode() {
    const std::regex use(R"re(L10nKey\("([^"]+)"\))re");
    std::set<std::string> keys;
    const std::filesystem::path src = std::filesystem::path(CORVANE_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (auto it = std::sregex_iterator(text.begin(), text.end(), use);
             it != std::sregex_iterator(); ++it) {
            keys.insert((*it)[1]);
        }
    }
    return keys;
}

class StringTableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StringTableTest, HoldsEveryKeyTheCodeUses) {
    const auto table = Localization::forLanguage(GetParam());
    ASSERT_EQ(table.language(), GetParam());
    const auto used = keysUsedInCode();
    ASSERT_FALSE(used.empty()) << "the scan found no key at all";
    for (const auto& key : used) {
        EXPECT_TRUE(table.contains(key)) << GetParam() << ".json lacks \"" << key << "\"";
    }
}

TEST_P(StringTableTest, HasTheSameKeysAsTheEnglishTable) {
    const auto english = Localization::forLanguage("en").table();
    const auto other = Localization::forLanguage(GetParam()).table();
    for (const auto& [key, text] : english) EXPECT_TRUE(other.count(key)) << key;
    for (const auto& [key, text] : other) EXPECT_TRUE(english.count(key)) << key;
}

INSTANTIATE_TEST_SUITE_P(Languages, StringTableTest, ::testing::Values("en", "es"));

TEST(LocalizationTest, MissingKeyShowsTheKeyItself) {
    const auto table = Localization::forLanguage("es");
    EXPECT_EQ(table.text(L10nKey("proximity.near")), "Cerca");
    EXPECT_EQ(table.text(L10nKey("no.such.key")), "no.such.key");
}

TEST(LocalizationTest, UnknownLanguageFallsBackToEnglish) {
    EXPECT_EQ(Localization::forLanguage("tlh").language(), "en");
}

struct LocaleCase {
    const char* name;
    std::vector<std::string> settings;  // LC_ALL, LC_MESSAGES, LANG
    const char* language;
};

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, TheFirstSetVariableNamesTheLanguage) {
    EXPECT_EQ(Localization::forLocale(GetParam().settings).language(), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LocaleTest,
    ::testing::Values(LocaleCase{"MessagesWhenAllIsEmpty", {"", "es_AR.UTF-8", "en_US"}, "es"},
                      LocaleCase{"AllWins", {"es", "en_GB", "en_US"}, "es"},
                      LocaleCase{"LangLast", {"", "", "es_ES@euro"}, "es"},
                      LocaleCase{"NothingSet", {"", "", ""}, "en"},
                      LocaleCase{"NoVariables", {}, "en"},
                      LocaleCase{"UnknownLanguage", {"", "", "tlh_QO"}, "en"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LocalizationTest, RejectsTablesThatAreNotObjectsOfStrings) {
    EXPECT_FALSE(Localization::fromJson("en", "[1]"));
    EXPECT_FALSE(Localization::fromJson("en", R"({"a": 1})"));
    EXPECT_FALSE(Localization::fromJson("en", R"({"a": "b")"));
    EXPECT_TRUE(Localization::fromJson("en", R"({"a": "b"})"));
}

}  // namespace
}  // namespace corvane
