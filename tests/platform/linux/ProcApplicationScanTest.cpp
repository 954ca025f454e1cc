#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/FakeProcRoot.hpp"
#include "platform/linux/ProcApplicationScan.hpp"
#include "platform/linux/ProcRunningApplications.hpp"
#include "platform/linux/SystemdAppUnit.hpp"
#include "platform/linux/TextFile.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

using ::testing::Contains;
using testing::desktopEntry;
using testing::FakeApplicationFolders;
using testing::FakeProcess;
using testing::FakeProcRoot;

constexpr const char* kSessionCgroup = "0::/user.slice/user-1000.slice/session-2.scope";

std::string appCgroup(const std::string& unit) {
    return "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit;
}

struct DesktopFile {
    int folder;
    std::string name;
    std::string text;
};

struct MappingCase {
    const char* name;
    std::vector<FakeProcess> processes;
    std::vector<DesktopFile> desktopFiles;
    // Besides this process itself, which lists as "corvane".
    std::vector<std::string> expected;
};

// Failures name the row rather than dump its bytes.
void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcApplicationMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ProcApplicationMapping, NamesEachProcessOfTheUserByItsApplication) {
    const auto& c = GetParam();
    FakeProcRoot proc;
    for (const auto& p : c.processes) proc.add(p);
    FakeApplicationFolders applications;
    for (const auto& f : c.desktopFiles) applications.write(f.folder, f.name, f.text);

    ProcApplicationScan scan(proc.path(), applications.folders());

    auto expected = c.expected;
    expected.push_back("corvane");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scan.run(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcApplicationMapping,
    ::testing::Values(
        MappingCase{"flatpak_info_names_the_sandboxed_app",
                    {{.pid = 200,
                      .exe = "/app/bin/slack",
                      .cgroup = kSessionCgroup,
                      .flatpakInfo = "[Application]\nname=com.slack.Slack\nruntime=x\n"}},
                    {},
                    {"com.slack.Slack"}},
        MappingCase{"flatpak_scope_when_the_root_is_unreadable",
                    {{.pid = 200,
                      .exe = "/app/extra/zoom/zoom",
                      .cgroup = appCgroup("app-flatpak-us.zoom.Zoom-4242.scope")}},
                    {},
                    {"us.zoom.Zoom"}},
        MappingCase{"runtime_only_flatpak_info_falls_back_to_the_scope",
                    {{.pid = 200,
                      .exe = "/app/bin/firefox",
                      .cgroup = appCgroup("app-flatpak-org.mozilla.firefox-77.scope"),
                      .flatpakInfo = "[Runtime]\nname=org.freedesktop.Platform\n"}},
                    {},
                    {"org.mozilla.firefox"}},
        MappingCase{"gnome_scope_with_escaped_dash",
                    {{.pid = 200,
                      .exe = "/opt/google/chrome/chrome",
                      .cgroup = appCgroup("app-gnome-google\\x2dchrome-9876.scope")}},
                    {},
                    {"google-chrome"}},
        MappingCase{"service_with_instance_and_no_launcher",
                    {{.pid = 200,
                      .exe = "/opt/teams-for-linux/teams-for-linux",
                      .cgroup = appCgroup("app-teams\\x2dfor\\x2dlinux@3f2a.service")}},
                    {},
                    {"teams-for-linux"}},
        MappingCase{
            "unescaped_dash_resolved_by_installed_entry",
            {{.pid = 200,
              .exe = "/usr/lib/firefox-esr/firefox-esr",
              .cgroup = appCgroup("app-firefox-esr-1234.scope")}},
            {{1, "firefox-esr.desktop", desktopEntry("/usr/lib/firefox-esr/firefox-esr %u")}},
            {"firefox-esr"}},
        MappingCase{"exec_with_full_path_arguments_and_field_code",
                    {{.pid = 200, .exe = "/usr/bin/zoom", .cgroup = kSessionCgroup}},
                    {{1, "zoom.desktop", desktopEntry("/usr/bin/zoom --no-sandbox %U")}},
                    {"zoom"}},
        MappingCase{"exec_quoted_behind_env",
                    {{.pid = 200, .exe = "/opt/Microsoft Edge/msedge"}},
                    {{1, "microsoft-edge.desktop",
                      desktopEntry("env GDK_BACKEND=x11 \"/opt/Microsoft Edge/msedge\" %U")}},
                    {"microsoft-edge"}},
        MappingCase{"tryexec_names_the_program",
                    {{.pid = 200, .exe = "/usr/share/discord/Discord"}},
                    {{1, "discord.desktop",
                      desktopEntry("discord-launcher %U", "TryExec=/usr/share/discord/Discord\n")}},
                    {"discord"}},
        MappingCase{"subfolder_joins_the_id_with_a_dash",
                    {{.pid = 200, .exe = "/usr/share/skypeforlinux/skypeforlinux"}},
                    {{1, "vendor/skypeforlinux.desktop", desktopEntry("skypeforlinux %U")}},
                    {"vendor-skypeforlinux"}},
        MappingCase{"entry_shown_in_menus_beats_a_url_handler",
                    {{.pid = 200, .exe = "/usr/share/code/code"}},
                    {{0, "code-url-handler.desktop",
                      desktopEntry("/usr/share/code/code --open-url %U", "NoDisplay=true\n")},
                     {1, "code.desktop", desktopEntry("/usr/share/code/code %F")}},
                    {"code"}},
        MappingCase{"hidden_entry_shadows_the_same_id_in_a_later_folder",
                    {{.pid = 200, .exe = "/usr/bin/zoom"}},
                    {{0, "Zoom.desktop", desktopEntry("/usr/bin/zoom", "Hidden=true\n")},
                     {1, "Zoom.desktop", desktopEntry("/usr/bin/zoom %U")}},
                    {"zoom"}},
        MappingCase{"damaged_entry_spoils_nothing_else",
                    {{.pid = 200, .exe = "/usr/bin/slack"}},
                    {{1, "broken.desktop", std::string("\x01\x02[Desktop Entry\nExec=\n=\n", 22)},
                     {1, "slack.desktop", desktopEntry("/usr/bin/slack %U")}},
                    {"slack"}},
        MappingCase{"flatpak_launch_entry_claims_no_program",
                    {{.pid = 200, .exe = "/usr/bin/flatpak"}},
                    {{1, "us.zoom.Zoom.desktop",
                      desktopEntry("/usr/bin/flatpak run --command=zoom us.zoom.Zoom")}},
                    {"flatpak"}},
        MappingCase{"unmatched_executable_keeps_its_base_name",
                    {{.pid = 200, .exe = "/usr/bin/vim"}},
                    {{1, "zoom.desktop", desktopEntry("zoom")}},
                    {"vim"}},
        MappingCase{"program_replaced_on_disk_keeps_its_name",
                    {{.pid = 200, .exe = "/usr/bin/slack (deleted)"}},
                    {{1, "slack.desktop", desktopEntry("slack")}},
                    {"slack"}},
        MappingCase{"unreadable_exe_falls_back_to_comm",
                    {{.pid = 200, .comm = "ssh-agent"}},
                    {},
                    {"ssh-agent"}},
        MappingCase{"program_run_from_memory_goes_by_comm",
                    {{.pid = 200, .exe = "/memfd:runc (deleted)", .comm = "runc"}},
                    {},
                    {"runc"}},
        MappingCase{
            "kernel_thread_is_skipped", {{.pid = 2, .comm = "kthreadd", .cmdline = ""}}, {}, {}},
        MappingCase{"process_of_another_user_is_skipped",
                    {{.pid = 200, .uid = 1001, .exe = "/usr/bin/zoom"}},
                    {{1, "zoom.desktop", desktopEntry("zoom")}},
                    {}},
        MappingCase{"process_vanished_mid_walk_is_skipped", {{.pid = 200, .cmdline = ""}}, {}, {}},
        MappingCase{"unreadable_entries_are_skipped",
                    {{.pid = 200, .exe = "/usr/bin/zoom", .hasStatus = false}},
                    {},
                    {}},
        MappingCase{
            "duplicates_merged",
            {{.pid = 200,
              .exe = "/opt/google/chrome/chrome",
              .cgroup = appCgroup("app-gnome-google\\x2dchrome-1.scope")},
             {.pid = 201,
              .exe = "/opt/google/chrome/chrome",
              .cgroup = appCgroup("app-gnome-google\\x2dchrome-1.scope")},
             {.pid = 202, .exe = "/opt/google/chrome/chrome"},
             {.pid = 203, .exe = "/usr/bin/chrome-wrapper"}},
            {{1, "google-chrome.desktop",
              desktopEntry("/usr/bin/chrome-wrapper %U", "TryExec=/opt/google/chrome/chrome\n")}},
            {"google-chrome"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What sits in the proc root besides process folders is not a process.
TEST(ProcApplicationScan, IgnoresWhatIsNotAProcessFolder) {
    FakeProcRoot proc;
    std::filesystem::create_directories(proc.path() / "net");
    std::ofstream(proc.path() / "300") << "not a folder";
    std::filesystem::create_directories(proc.path() / "400");
    std::ofstream(proc.path() / "400/status") << "Name:\tx\nUid:\tgarbage\n";
    std::filesystem::create_symlink("/usr/bin/zoom", proc.path() / "400/exe");

    EXPECT_EQ(ProcApplicationScan(proc.path(), {}).run(), std::vector<std::string>{"corvane"});
}

TEST(ProcApplicationScan, AnswersNothingWithoutAProcRoot) {
    EXPECT_TRUE(ProcApplicationScan("/nonexistent/proc", {}).run().empty());
}

// The desktop entries are read once and again only after a folder changed.
class DesktopEntryCache : public ::testing::Test {
  protected:
    DesktopEntryCache() { proc.add({.pid = 200, .exe = "/usr/bin/zoom"}); }

    // Moves the folder's modification time as adding or removing a file would,
    // without depending on the file system's timestamp granularity.
    void touch(const std::filesystem::path& folder) {
        const auto t = std::filesystem::last_write_time(folder);
        std::filesystem::last_write_time(folder, t + std::chrono::seconds(1));
    }

    FakeProcRoot proc;
    FakeApplicationFolders applications;
    ProcApplicationScan scan{proc.path(), applications.folders()};
};

TEST_F(DesktopEntryCache, KeepsWhatItReadUntilAFolderChanges) {
    applications.write(1, "zoom-old.desktop", desktopEntry("zoom"));
    EXPECT_THAT(scan.run(), Contains("zoom-old"));

    // Rewritten in place: the folder looks unchanged, so the index is kept.
    applications.write(1, "zoom-old.desktop", desktopEntry("something-else"));
    const auto folder = applications.folders()[1];
    const auto stamp = std::filesystem::last_write_time(folder);
    std::filesystem::last_write_time(folder, stamp);
    EXPECT_THAT(scan.run(), Contains("zoom-old"));

    touch(folder);
    EXPECT_THAT(scan.run(), Contains("zoom"));
}

TEST_F(DesktopEntryCache, SeesAnEntryAddedToASubfolder) {
    applications.write(0, "vendor/other.desktop", desktopEntry("other"));
    EXPECT_THAT(scan.run(), Contains("zoom"));
    applications.write(0, "vendor/zoom.desktop", desktopEntry("zoom"));
    touch(applications.folders()[0] / "vendor");
    EXPECT_THAT(scan.run(), Contains("vendor-zoom"));
}

TEST_F(DesktopEntryCache, SeesAFolderThatAppearsLater) {
    FakeApplicationFolders later(1);
    const auto missing = later.folders()[0].parent_path() / "created-later";
    ProcApplicationScan scanWithMissing(proc.path(), {missing});
    EXPECT_THAT(scanWithMissing.run(), Contains("zoom"));
    std::filesystem::create_directories(missing);
    std::ofstream(missing / "Zoom.desktop") << desktopEntry("/usr/bin/zoom");
    EXPECT_THAT(scanWithMissing.run(), Contains("Zoom"));
}

struct UnitCase {
    const char* name;
    std::string cgroup;
    std::optional<std::string> launcher;
    std::string applicationId;  // empty: not an application's unit
    std::optional<std::string> otherReading;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemdAppUnitParsing : public ::testing::TestWithParam<UnitCase> {};

TEST_P(SystemdAppUnitParsing, ReadsTheApplicationFromTheUnitName) {
    const auto& c = GetParam();
    const auto unit = SystemdAppUnit::fromCgroup(c.cgroup);
    if (c.applicationId.empty()) {
        EXPECT_FALSE(unit.has_value());
        return;
    }
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->launcher, c.launcher);
    EXPECT_EQ(unit->applicationId, c.applicationId);
    EXPECT_EQ(unit->otherReading, c.otherReading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemdAppUnitParsing,
    ::testing::Values(
        UnitCase{"scope_with_launcher", appCgroup("app-gnome-org.gnome.Nautilus-2000.scope"),
                 "gnome", "org.gnome.Nautilus", "gnome-org.gnome.Nautilus"},
        UnitCase{"scope_without_launcher", appCgroup("app-org.kde.konsole-5a3b.scope"),
                 std::nullopt, "org.kde.konsole", std::nullopt},
        UnitCase{"autostart_service", appCgroup("app-gnome-evolution\\x2dalarm@autostart.service"),
                 "gnome", "evolution-alarm", "gnome-evolution-alarm"},
        UnitCase{"service_without_instance", appCgroup("app-slack.service"), std::nullopt, "slack",
                 std::nullopt},
        UnitCase{"subgroup_below_the_app_scope", appCgroup("app-gnome-zoom-77.scope/helper"),
                 "gnome", "zoom", "gnome-zoom"},
        UnitCase{"legacy_hierarchy",
                 "12:cpu,cpuacct:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/"
                 "user@1000.service/app.slice/app-gnome-discord-5.scope\n",
                 "gnome", "discord", "gnome-discord"},
        UnitCase{"uppercase_escape", appCgroup("app-gnome-teams\\x2Dfor\\x2Dlinux-8.scope"),
                 "gnome", "teams-for-linux", "gnome-teams-for-linux"},
        UnitCase{"terminal_child_is_not_the_terminal",
                 appCgroup("app-org.gnome.Terminal.slice/vte-spawn-1c2d.scope"), std::nullopt, "",
                 std::nullopt},
        UnitCase{"login_session", kSessionCgroup, std::nullopt, "", std::nullopt},
        UnitCase{"user_manager", "0::/user.slice/user-1000.slice/user@1000.service/init.scope",
                 std::nullopt, "", std::nullopt},
        UnitCase{"empty_id", appCgroup("app--1.scope"), std::nullopt, "", std::nullopt},
        UnitCase{"no_cgroup", "", std::nullopt, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExecCase {
    const char* name;
    const char* exec;
    std::optional<std::string> program;
};

void PrintTo(const ExecCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopExecProgram : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExecProgram, FindsTheProgramItStarts) {
    EXPECT_EQ(DesktopEntryIndex::programOfExec(GetParam().exec), GetParam().program);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopExecProgram,
    ::testing::Values(ExecCase{"plain_name", "zoom %U", "zoom"},
                      ExecCase{"full_path", "/usr/bin/zoom", "zoom"},
                      ExecCase{"quoted_with_space", "\"/opt/My App/run\" --x", "run"},
                      ExecCase{"escaped_quote", "\"/opt/a\\\"b/prog\"", "prog"},
                      ExecCase{"env_prefix", "env A=1 B=2 /usr/bin/slack %U", "slack"},
                      ExecCase{"env_with_option", "/usr/bin/env -i PATH=/x discord", "discord"},
                      ExecCase{"flatpak_launch", "flatpak run org.mozilla.firefox", std::nullopt},
                      ExecCase{"field_code_only", "%U", std::nullopt},
                      ExecCase{"blank", "   ", std::nullopt},
                      ExecCase{"env_alone", "env A=1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
    const char* name;
    const char* dataHome;
    const char* dataDirs;
    const char* home;
    std::vector<std::filesystem::path> expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class StandardApplicationFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StandardApplicationFolders, FollowTheBaseDirectoryRules) {
    const auto& c = GetParam();
    EXPECT_EQ(DesktopEntryIndex::standardFolders(c.dataHome, c.dataDirs, c.home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardApplicationFolders,
    ::testing::Values(FolderCase{"defaults",
                                 nullptr,
                                 nullptr,
                                 "/home/ana",
                                 {"/home/ana/.local/share/applications",
                                  "/usr/local/share/applications", "/usr/share/applications"}},
                      FolderCase{
                          "set_variables",
                          "/data",
                          "/var/lib/flatpak/exports/share:/usr/share/",
                          "/home/ana",
                          {"/data/applications", "/var/lib/flatpak/exports/share/applications",
                           "/usr/share/applications"}},
                      FolderCase{"relative_and_empty_entries_ignored",
                                 "relative",
                                 "::rel:/usr/share",
                                 nullptr,
                                 {"/usr/share/applications"}},
                      FolderCase{"duplicates_once",
                                 "/usr/share",
                                 "/usr/share:/usr/share",
                                 nullptr,
                                 {"/usr/share/applications"}}),
    [](const auto& info) { return std::string(info.param.name); });

// This machine's own /proc: the walk ends and finds this test among the
// user's processes.
TEST(ProcRunningApplicationsOnThisMachine, ListsThisTest) {
    VirtualRunLoop loop;
    ProcRunningApplications applications(loop, "/proc", {});
    std::optional<std::vector<std::string>> ids;
    applications.list([&](std::vector<std::string> answer) { ids = std::move(answer); });
    for (int i = 0; i < 100 && !ids; ++i) loop.waitForPosted(std::chrono::milliseconds(100));
    ASSERT_TRUE(ids.has_value());

    // Started from a desktop launcher, the test shares the launcher's
    // application; otherwise it goes by its own program's name.
    const auto unit = SystemdAppUnit::fromCgroup(TextFile::read("/proc/self/cgroup"));
    const auto self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_THAT(*ids, Contains(unit ? unit->applicationId : self));
}

}  // namespace
}  // namespace corvane
