#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/SecretText.hpp"

namespace corvane {
namespace {

// What the wipe hook saw: for each block, its size and whether every byte
// was zero at the moment before it was freed.
struct Wipes {
    static inline std::vector<std::pair<std::size_t, bool>> seen;
    static void record(const char* bytes, std::size_t size) {
        bool zero = true;
        for (std::size_t i = 0; i < size; ++i) zero = zero && bytes[i] == 0;
        seen.emplace_back(size, zero);
    }
};

class SecretTextWipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Wipes::seen.clear();
        SecretText::observeWipesForTesting(&Wipes::record);
    }
    void TearDown() override { SecretText::observeWipesForTesting(nullptr); }

    static std::vector<std::pair<std::size_t, bool>> wipedBlocks(std::size_t size, int count) {
        return std::vector<std::pair<std::size_t, bool>>(count, {size, true});
    }
};

TEST_F(SecretTextWipeTest, EveryCopyIsWipedWhenItGoes) {
    struct Case {
        const char* name;
        void (*use)(const std::string& text);
        int blocks;
    };
    const std::vector<Case> cases = {
        {"destroyed", [](const std::string& t) { SecretText s(t); }, 1},
        {"cleared",
         [](const std::string& t) {
             SecretText s(t);
             s.clear();
             EXPECT_TRUE(s.empty());
         },
         1},
        {"copied, both destroyed",
         [](const std::string& t) {
             SecretText s(t);
             SecretText copy(s);
         },
         2},
        {"assigned over",
         [](const std::string& t) {
             SecretText s(t);
             s = SecretText(t);
         },
         2},
        {"moved: one block, wiped once",
         [](const std::string& t) {
             SecretText s(t);
             SecretText moved(std::move(s));
         },
         1},
    };
    const std::string text =
        "k3y-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wipes::seen.clear();
        c.use(text);
        EXPECT_EQ(Wipes::seen, wipedBlocks(text.size(), c.blocks));
    }
}

TEST(SecretTextTest, EmptyTextIsAPasswordOfItsOwn) {
    const SecretText empty("");
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty == SecretText());
    EXPECT_FALSE(empty == SecretText("a"));
    EXPECT_TRUE(SecretText("ab") == SecretText("ab"));
    EXPECT_FALSE(SecretText("ab") == SecretText("ac"));
    EXPECT_FALSE(SecretText("ab") == SecretText("abc"));
}

TEST(SecretTextTest, NeverWritesItselfOut) {
    const std::string text =
        "s3cr3t-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    std::ostringstream line;
    line << "Keychain: contraseña " << SecretText(text) << " guardada";
    EXPECT_EQ(line.str().find(text), std::string::npos);
    EXPECT_EQ(line.str().find(std::to_string(text.size())), std::string::npos);
    // gtest prints a value through the same operator when a check fails.
    EXPECT_EQ(::testing::PrintToString(SecretText(text)).find(text), std::string::npos);
}

}  // namespace
}  // namespace corvane
