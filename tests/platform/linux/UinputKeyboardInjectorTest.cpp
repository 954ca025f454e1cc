// The uinput backend's key events, through a recording device in place of
// /dev/uinput, with the layouts of xkb-data.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/TypedText.hpp"
#include "platform/linux/UinputKeyboardInjector.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using testing::LogCapture;
using testing::typedText;
using Event = VirtualKeyboard::Event;
using Outcome = KeyboardInjector::Outcome;

// What the devices made so far were given, kept by the test.
struct DeviceLog {
    int made = 0;
    bool refuseToBeMade = false;
    bool refuseWrites = false;
    std::vector<Event> events;
};

class RecordingKeyboard final : public VirtualKeyboard {
  public:
    explicit RecordingKeyboard(DeviceLog& log) : log_(log) {}
    bool write(const std::vector<Event>& events) override {
        if (log_.refuseWrites) return false;
        log_.events.insert(log_.events.end(), events.begin(), events.end());
        return true;
    }

  private:
    DeviceLog& log_;
};

std::vector<Event> press(std::uint16_t code, bool down) {
    return {{EV_KEY, code, down ? 1 : 0}, {EV_SYN, SYN_REPORT, 0}};
}

// The events of a chord going down then up: modifiers around the key.
std::vector<Event> chord(std::uint16_t key, std::vector<std::uint16_t> modifiers = {}) {
    std::vector<Event> events;
    const auto add = [&](std::uint16_t code, bool down) {
        for (const auto& e : press(code, down)) events.push_back(e);
    };
    for (const auto m : modifiers) add(m, true);
    add(key, true);
    add(key, false);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) add(*m, false);
    return events;
}

std::vector<Event> joined(std::initializer_list<std::vector<Event>> parts) {
    std::vector<Event> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class UinputKeyboardInjectorTest : public ::testing::Test {
  protected:
    void useLayout(const char* layout) {
        auto lookup = XkbLayoutLookup::compile({layout, ""});
        ASSERT_NE(lookup, nullptr);
        injector_ = std::make_unique<UinputKeyboardInjector>(loop_, std::move(lookup), [this] {
            ++device_.made;
            return device_.refuseToBeMade ? nullptr : std::make_unique<RecordingKeyboard>(device_);
        });
    }

    std::optional<Outcome> send(std::vector<KeyStroke> strokes) {
        std::optional<Outcome> outcome;
        injector_->send(std::move(strokes), [&](Outcome o) { outcome = o; });
        testing::runUntil(loop_, [&] { return outcome.has_value(); });
        return outcome;
    }

    VirtualRunLoop loop_;
    DeviceLog device_;
    std::unique_ptr<UinputKeyboardInjector> injector_;
};

TEST_F(UinputKeyboardInjectorTest, TypesEachChordWithItsModifiersThenReturn) {
    useLayout("de");

    EXPECT_EQ(send(typedText("a@Z")), Outcome::typed);

    EXPECT_EQ(device_.events, joined({chord(KEY_A), chord(KEY_Q, {KEY_RIGHTALT}),
                                      chord(KEY_Y, {KEY_LEFTSHIFT}), chord(KEY_ENTER)}));
    EXPECT_TRUE(injector_->canType());
}

// One device serves every request: a new one would need time to be seen.
TEST_F(UinputKeyboardInjectorTest, KeepsTheDeviceAcrossRequests) {
    useLayout("us");

    EXPECT_EQ(send(typedText("a", false)), Outcome::typed);
    EXPECT_EQ(send(typedText("b", false)), Outcome::typed);

    EXPECT_EQ(device_.made, 1);
    EXPECT_EQ(device_.events, joined({chord(KEY_A), chord(KEY_B)}));
}

// A key the request pressed and never let go of is let go at its end, and
// a modifier two held chords share goes up with the last of them.
TEST_F(UinputKeyboardInjectorTest, LeavesNoKeyDown) {
    useLayout("us");
    const SecretText capitalA("A"), capitalB("B");
    std::vector<KeyStroke> strokes;
    strokes.push_back({KeyStroke::Key::character, true, capitalA});
    strokes.push_back({KeyStroke::Key::character, true, capitalB});
    strokes.push_back({KeyStroke::Key::character, false, capitalA});

    EXPECT_EQ(send(std::move(strokes)), Outcome::typed);

    EXPECT_EQ(device_.events,
              joined({press(KEY_LEFTSHIFT, true), press(KEY_A, true), press(KEY_B, true),
                      press(KEY_A, false), press(KEY_B, false), press(KEY_LEFTSHIFT, false)}));
}

struct Untypable {
    const char* name;
    std::vector<std::string> characters;  // one stroke pair each
    std::string logged;
};

void PrintTo(const Untypable& row, std::ostream* out) {
    *out << row.name;
}

class UinputUntypableTest : public UinputKeyboardInjectorTest,
                            public ::testing::WithParamInterface<Untypable> {};

// Nothing goes out, not even the device; the log gives the position and the
// count and nothing of the text.
TEST_P(UinputUntypableTest, SendsNothingAndSaysWhere) {
    useLayout("us");
    LogCapture log;
    std::vector<KeyStroke> strokes;
    for (const auto& c : GetParam().characters) {
        for (const bool down : {true, false}) {
            strokes.push_back({KeyStroke::Key::character, down, SecretText(c)});
        }
    }

    EXPECT_EQ(send(std::move(strokes)), Outcome::unmappable);

    EXPECT_EQ(device_.made, 0);
    EXPECT_TRUE(device_.events.empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Teclado: el carácter " + GetParam().logged +
                                  " no se puede escribir con este teclado; no se escribe nada");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, UinputUntypableTest,
    ::testing::Values(
        Untypable{"NotInTheLayout", {"s", "3", "c", "r", "\xC3\xB6"}, "5 de 5"},
        Untypable{"BeyondTheBasicPlane", {"s", "3", "\xF0\x9F\x98\x80", "c", "r"}, "3 de 5"},
        Untypable{"ControlCharacter", {"s", "3", "c", "r", "\n"}, "5 de 5"},
        Untypable{"TwoCharactersInOneStroke", {"s3", "cr"}, "1 de 2"},
        Untypable{"MalformedText", {"s", "3", "c", "r", "\xE2\x82"}, "5 de 5"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceTrouble {
    const char* name;
    bool refuseToBeMade;
    bool refuseWrites;
    Outcome outcome;
    bool canTypeAfter;
};

void PrintTo(const DeviceTrouble& row, std::ostream* out) {
    *out << row.name;
}

class UinputDeviceTroubleTest : public UinputKeyboardInjectorTest,
                                public ::testing::WithParamInterface<DeviceTrouble> {};

TEST_P(UinputDeviceTroubleTest, AnswersWhatHappened) {
    useLayout("us");
    device_.refuseToBeMade = GetParam().refuseToBeMade;
    device_.refuseWrites = GetParam().refuseWrites;

    EXPECT_EQ(send(typedText("a")), GetParam().outcome);
    EXPECT_EQ(injector_->canType(), GetParam().canTypeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UinputDeviceTroubleTest,
    ::testing::Values(DeviceTrouble{"CannotBeMade", true, false, Outcome::unavailable, false},
                      DeviceTrouble{"RefusesTheEvents", false, true, Outcome::failed, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that could not be made is tried again by the next request.
TEST_F(UinputKeyboardInjectorTest, TriesTheDeviceAgain) {
    useLayout("us");
    device_.refuseToBeMade = true;
    EXPECT_EQ(send(typedText("a")), Outcome::unavailable);
    device_.refuseToBeMade = false;

    EXPECT_EQ(send(typedText("a", false)), Outcome::typed);
    EXPECT_EQ(device_.made, 2);
    EXPECT_EQ(device_.events, chord(KEY_A));
    EXPECT_TRUE(injector_->canType());
}

}  // namespace
}  // namespace corvane
