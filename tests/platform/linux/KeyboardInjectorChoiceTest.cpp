#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "platform/linux/KeyboardInjectorChoice.hpp"
#include "platform/linux/KeyboardLayoutSetting.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

struct Session {
    const char* name;
    KeyboardSession session;
    bool uinputWritable;
    std::optional<std::string> keyboardDefaults;
    std::string backend;
    // "{uinput}" and "{defaults}" stand for the fixture's paths.
    std::string logged;
};

void PrintTo(const Session& row, std::ostream* out) {
    *out << row.name;
}

std::string withPaths(std::string text, const testing::TempFolder& folder) {
    for (const auto& [mark, name] : {std::pair{"{uinput}", "uinput"}, {"{defaults}", "keyboard"}}) {
        if (const auto at = text.find(mark); at != std::string::npos) {
            text.replace(at, std::string(mark).size(), (folder / name).string());
        }
    }
    return text;
}

class KeyboardInjectorChoiceTest : public ::testing::TestWithParam<Session> {};

// The backend follows the session, and one line says which and why.
TEST_P(KeyboardInjectorChoiceTest, PicksTheBackendOfTheSession) {
    const auto& row = GetParam();
    testing::TempFolder folder;
    if (row.uinputWritable) std::ofstream(folder / "uinput").put('\0');
    if (row.keyboardDefaults) std::ofstream(folder / "keyboard") << *row.keyboardDefaults;
    VirtualRunLoop loop;
    testing::LogCapture log;

    const auto injector = KeyboardInjectorChoice::make(
        loop, row.session,
        {.uinputDevice = folder / "uinput", .keyboardDefaults = folder / "keyboard"});

    EXPECT_EQ(injector->name(), row.backend);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0], withPaths(row.logged, folder));
    if (row.backend == "ninguno") {
        EXPECT_FALSE(injector->canType());
    }
}

const char* const kFrenchDefaults = "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"oss\"\n";

INSTANTIATE_TEST_SUITE_P(
    Sessions, KeyboardInjectorChoiceTest,
    ::testing::Values(Session{"WaylandLayoutFromTheEnvironmentFirst",
                              {.waylandDisplay = "wayland-0", .xkbLayout = "de"},
                              true,
                              kFrenchDefaults,
                              "uinput",
                              "Teclado: uinput (distribución de, de XKB_DEFAULT_LAYOUT), Wayland"},
                      // XWayland's DISPLAY is there too; XTest would not reach the locker.
                      Session{"WaylandBySessionTypeLayoutFromTheFile",
                              {.display = ":0", .sessionType = "wayland"},
                              true,
                              kFrenchDefaults,
                              "uinput",
                              "Teclado: uinput (distribución fr (oss), de {defaults}), Wayland"},
                      Session{"WaylandLayoutNowhere",
                              {.waylandDisplay = "wayland-0"},
                              true,
                              std::nullopt,
                              "uinput",
                              "Teclado: uinput (distribución us, de predeterminada), Wayland"},
                      Session{
                          "WaylandWithoutUinput",
                          {.waylandDisplay = "wayland-0"},
                          false,
                          std::nullopt,
                          "ninguno",
                          "Teclado: ninguno (sesión Wayland sin permiso de escritura en {uinput})"},
                      Session{"WaylandUnknownLayout",
                              {.waylandDisplay = "wayland-0", .xkbLayout = "corvane-nope"},
                              true,
                              std::nullopt,
                              "ninguno",
                              "Teclado: ninguno (sesión Wayland; la distribución corvane-nope de "
                              "XKB_DEFAULT_LAYOUT no se puede cargar)"},
                      Session{"X11",
                              {.display = "unix:4093", .sessionType = "x11"},
                              false,
                              std::nullopt,
                              "XTest",
                              "Teclado: XTest en unix:4093"},
                      Session{"NoSession",
                              {},
                              true,
                              std::nullopt,
                              "ninguno",
                              "Teclado: ninguno (ni pantalla X ni sesión Wayland)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Defaults {
    const char* name;
    const char* text;
    XkbLayoutLookup::Names names;
};

void PrintTo(const Defaults& row, std::ostream* out) {
    *out << row.name;
}

class KeyboardDefaultsTest : public ::testing::TestWithParam<Defaults> {};

TEST_P(KeyboardDefaultsTest, ReadsLayoutAndVariant) {
    const auto names = KeyboardLayoutSetting::parseDefaults(GetParam().text);
    EXPECT_EQ(names.layout, GetParam().names.layout);
    EXPECT_EQ(names.variant, GetParam().names.variant);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeyboardDefaultsTest,
    ::testing::Values(
        Defaults{"DoubleQuoted", kFrenchDefaults, {"fr", "oss"}},
        Defaults{
            "SingleQuotedAndBare", "XKBLAYOUT='de'\nXKBVARIANT=nodeadkeys", {"de", "nodeadkeys"}},
        Defaults{"CommentedOutIgnored", "# XKBLAYOUT=\"ru\"\nXKBLAYOUT=\"es\"\r\n", {"es", ""}},
        Defaults{"LayoutList", "XKBLAYOUT=\"us,ru\"\nXKBVARIANT=\",\"", {"us,ru", ","}},
        Defaults{"NoLayout", "XKBMODEL=\"pc105\"\nXKBOPTIONS=\"\"", {"", ""}},
        Defaults{"Garbage", "\x01\x02=\n=\n\"", {"", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
