#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/NetworkSettingsCommand.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Desktop {
    const char* name;
    const char* currentDesktop;
    std::vector<std::string> installed;                // executables in the one PATH folder
    std::optional<std::vector<std::string>> expected;  // the program relative to that folder
};

// The row's name in failures, not its bytes.
void PrintTo(const Desktop& row, std::ostream* out) {
    *out << row.name;
}

class NetworkSettingsCommandTest : public ::testing::TestWithParam<Desktop> {
  protected:
    testing::TempFolder bin;
};

TEST_P(NetworkSettingsCommandTest, ChosenFromTheDesktopAndWhatIsInstalled) {
    for (const auto& program : GetParam().installed) {
        std::ofstream(bin / program) << "#!/bin/sh\n";
        fs::permissions(bin / program, fs::perms::owner_all);
    }
    auto expected = GetParam().expected;
    if (expected) expected->front() = (bin / expected->front()).string();
    EXPECT_EQ(NetworkSettingsCommand::choose(GetParam().currentDesktop, bin.path().string()),
              expected);
}

const std::vector<std::string> kBoth{"gnome-control-center", "systemsettings"};

INSTANTIATE_TEST_SUITE_P(
    Desktops, NetworkSettingsCommandTest,
    ::testing::Values(
        Desktop{"Gnome", "GNOME", kBoth, {{"gnome-control-center", "wifi"}}},
        Desktop{
            "UbuntuListsGnomeSecond", "ubuntu:GNOME", kBoth, {{"gnome-control-center", "wifi"}}},
        Desktop{"Unity", "Unity", kBoth, {{"gnome-control-center", "wifi"}}},
        Desktop{"BudgieAnyCase", "budgie", kBoth, {{"gnome-control-center", "wifi"}}},
        Desktop{"Kde", "KDE", kBoth, {{"systemsettings", "kcm_networkmanagement"}}},
        Desktop{"GnomeWithoutItsProgram", "GNOME", {"systemsettings"}, std::nullopt},
        Desktop{"KdeWithoutItsProgram", "KDE", {"gnome-control-center"}, std::nullopt},
        Desktop{"UnknownDesktop", "XFCE", kBoth, std::nullopt},
        Desktop{"NoDesktop", "", kBoth, std::nullopt},
        Desktop{"NameMustMatchWhole", "GNOMEish:KDEx", kBoth, std::nullopt}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

// Where the search path leads matters as much as which program it names.
class SearchPathTest : public ::testing::Test {
  protected:
    fs::path install(const fs::path& folder, fs::perms permissions = fs::perms::owner_all) {
        fs::create_directories(folder);
        const auto program = folder / "gnome-control-center";
        std::ofstream(program) << "#!/bin/sh\n";
        fs::permissions(program, permissions);
        return program;
    }
    std::optional<std::string> chosen(const std::string& searchPath) {
        const auto command = NetworkSettingsCommand::choose("GNOME", searchPath);
        return command ? std::optional(command->front()) : std::nullopt;
    }

    testing::TempFolder root;
};

TEST_F(SearchPathTest, FirstExecutableFileInAnAbsoluteFolderWins) {
    install(root / "plain", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "folder" / "gnome-control-center");
    const auto first = install(root / "first");
    install(root / "second");
    const std::string path = (root / "missing").string() + ":" + (root / "plain").string() + ":" +
                             (root / "folder").string() + ":" + (root / "first").string() +
                             "/:" + (root / "second").string();
    EXPECT_EQ(chosen(path), first.string());
}

TEST_F(SearchPathTest, EmptyAndRelativeEntriesAreNeverSearched) {
    // Both would mean whatever folder the program happens to run in.
    install(root.path());
    install(root / "bin");
    const fs::path before = fs::current_path();
    fs::current_path(root.path());
    for (const char* path : {"", ":", "bin", "./bin:"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(chosen(path), std::nullopt);
    }
    fs::current_path(before);
}

}  // namespace
}  // namespace corvane
