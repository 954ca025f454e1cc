#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/PreferencesStore.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

using testing::LogCapture;
using testing::TempFolder;

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

constexpr const char* kSuite = "preferences";

class PreferencesTest : public ::testing::Test {
  protected:
    TempFolder folder;
    JsonFilePreferencesStorage storage{folder.path()};
    std::filesystem::path file = folder / "preferences.json";
};

TEST_F(PreferencesTest, ValuesOfEveryTypeSurviveAReopen) {
    {
        Preferences prefs(storage, kSuite);
        prefs.set("corvane.flag", true);
        prefs.set("corvane.userId", 42);
        prefs.set("corvane.threshold", -72.5);
        prefs.set("corvane.name", "Ana's \"desk\" ✓");
        prefs.set("corvane.list", StringArray{"home", "", "café"});
        prefs.set("corvane.blob", Bytes{0x00, 0xff, 0x10});
    }
    Preferences reopened(storage, kSuite);
    EXPECT_TRUE(reopened.boolValue("corvane.flag"));
    EXPECT_EQ(reopened.integer("corvane.userId"), 42);
    EXPECT_DOUBLE_EQ(reopened.doubleValue("corvane.threshold"), -72.5);
    EXPECT_EQ(reopened.string("corvane.name"), "Ana's \"desk\" ✓");
    EXPECT_EQ(reopened.stringArray("corvane.list"), (StringArray{"home", "", "café"}));
    EXPECT_EQ(reopened.data("corvane.blob"), (Bytes{0x00, 0xff, 0x10}));

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PreferencesTest, WrongTypesReadAsTheDefaultAndAreNotWrittenBack) {
    writeText(file, R"({"a": "yes", "b": 1.5, "c": true, "d": [1, 2], "e": {"x": 1}, "f": -75})");
    Preferences prefs(storage, kSuite);
    EXPECT_FALSE(prefs.boolValue("a"));
    EXPECT_TRUE(prefs.boolValue("a", true));
    EXPECT_EQ(prefs.integer("b", 7), 7) << "a double never reads as an integer";
    EXPECT_EQ(prefs.string("c", "fallback"), "fallback");
    EXPECT_TRUE(prefs.stringArray("d").empty());
    EXPECT_FALSE(prefs.optionalString("e"));
    EXPECT_DOUBLE_EQ(prefs.doubleValue("f"), -75.0) << "an integer reads as a double";
    EXPECT_EQ(prefs.doubleValue("missing", -60.0), -60.0);
    EXPECT_EQ(prefs.writeCount(), 0u);
    EXPECT_EQ(readText(file).find("fallback"), std::string::npos);
}

TEST_F(PreferencesTest, SettingTheValueAlreadyHeldDoesNotTouchTheDisk) {
    Preferences prefs(storage, kSuite);
    prefs.set("corvane.userId", 3);
    prefs.set("corvane.userId", 3);
    prefs.set("corvane.name", "x");
    prefs.set("corvane.name", "x");
    prefs.remove("corvane.absent");
    EXPECT_EQ(prefs.writeCount(), 2u);
    prefs.set("corvane.userId", 3.0);  // another type is another value
    EXPECT_EQ(prefs.writeCount(), 3u);
}

struct CorruptCase {
    const char* name;
    std::string content;
};

class CorruptFileTest : public PreferencesTest,
                        public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsMovedAsideWithOneLogLineAndTheStoreStartsEmpty) {
    writeText(file, GetParam().content);
    LogCapture log;
    Preferences prefs(storage, kSuite);
    EXPECT_FALSE(prefs.contains("corvane.userId"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("dañado"), std::string::npos);

    int asideFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename().string().starts_with("preferences.json.corrupt-")) {
            ++asideFiles;
            EXPECT_EQ(readText(entry.path()), GetParam().content) << "the damaged bytes are kept";
        }
    }
    EXPECT_EQ(asideFiles, 1);

    prefs.set("corvane.userId", 5);
    EXPECT_EQ(Preferences(storage, kSuite).integer("corvane.userId"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CorruptFileTest,
    ::testing::Values(CorruptCase{"Truncated", R"({"corvane.userId": 4, "corvane.na)"},
                      CorruptCase{"Garbage", "\x01\x02not json at all"},
                      CorruptCase{"ArrayInsteadOfObject", "[1, 2, 3]"}, CorruptCase{"Empty", ""},
                      CorruptCase{"InvalidUtf8", "{\"k\": \"\xff\xfe\"}"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PreferencesTest, OneOddValueDoesNotCostTheOthers) {
    writeText(file,
              R"({"corvane.userId": 9, "corvane.blob": {"$data": "***"}, "mixed": ["a", 1]})");
    Preferences prefs(storage, kSuite);
    EXPECT_EQ(prefs.integer("corvane.userId"), 9);
    EXPECT_FALSE(prefs.contains("corvane.blob"));
    EXPECT_FALSE(prefs.contains("mixed"));
}

TEST_F(PreferencesTest, ConcurrentWritersLoseNothing) {
    Preferences prefs(storage, kSuite);
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&prefs, t] {
            for (int k = 0; k < kKeys; ++k) {
                prefs.set("writer" + std::to_string(t) + ".key" + std::to_string(k), k);
                (void)prefs.integer("writer0.key0");
            }
        });
    }
    for (auto& w : writers) w.join();
    Preferences reopened(storage, kSuite);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(
                reopened.integer("writer" + std::to_string(t) + ".key" + std::to_string(k), -1), k);
        }
    }
}

// A writer killed at an arbitrary point of a write leaves either the old or
// the new content, never a mix and never an empty file.
TEST_F(PreferencesTest, ReopenAfterAWriterWasKilledMidWrite) {
    const std::string filler(4096, 'x');  // big enough that a write takes a while
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            Preferences prefs(storage, kSuite);
            for (std::int64_t i = 1;; ++i) {
                prefs.set("payload", filler + std::to_string(i));
                prefs.set("counter", i);
                if (i == 3) (void)!::write(ready[1], "r", 1);
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        LogCapture log;
        Preferences reopened(storage, kSuite);
        EXPECT_TRUE(log.lines().empty()) << "round " << round << ": " << log.lines().front();
        const auto counter = reopened.integer("counter", -1);
        const auto payload = reopened.string("payload");
        EXPECT_GE(counter, 2) << "round " << round;
        // The payload is written first, so it is the counter's value or one ahead.
        EXPECT_TRUE(payload == filler + std::to_string(counter) ||
                    payload == filler + std::to_string(counter + 1))
            << "round " << round;
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    }
}

TEST(PreferencesStoreTest, SuitesAreSeparateFilesAndNamesCannotEscapeTheFolder) {
    TempFolder folder;
    JsonFilePreferencesStorage storage(folder.path());
    PreferencesStore store(storage);
    store.standard().set("corvane.userId", 1);
    store.suite("group.com.brindlewave.corvane.shared").set("widgetSharedStatus", "{}");
    store.suite("../../etc/evil").set("x", true);

    EXPECT_TRUE(std::filesystem::exists(folder / "preferences.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "group.com.brindlewave.corvane.shared.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "_.._.._etc_evil.json"));
    EXPECT_EQ(&store.suite("group.com.brindlewave.corvane.shared"),
              &store.suite("group.com.brindlewave.corvane.shared"));
    EXPECT_FALSE(store.standard().contains("widgetSharedStatus"));
}

struct FolderCase {
    const char* name;
    const char* xdgConfigHome;
    const char* home;
    const char* folder;
};

class DefaultFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DefaultFolderTest, FollowsXdgConfigHomeWhenAbsoluteElseHome) {
    EXPECT_EQ(JsonFilePreferencesStorage::defaultFolder(GetParam().xdgConfigHome, GetParam().home),
              GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultFolderTest,
    ::testing::Values(FolderCase{"Xdg", "/tmp/xdg-test", "/home/ana", "/tmp/xdg-test/corvane"},
                      FolderCase{"RelativeXdgIsIgnored", "relative/not/allowed", "/home/ana",
                                 "/home/ana/.config/corvane"},
                      FolderCase{"EmptyXdg", "", "/home/ana", "/home/ana/.config/corvane"},
                      FolderCase{"NoXdg", nullptr, "/home/ana", "/home/ana/.config/corvane"},
                      FolderCase{"NothingSet", nullptr, nullptr, "./.config/corvane"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvane
