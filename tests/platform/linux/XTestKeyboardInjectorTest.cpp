// The XTest backend against an Xvfb of the test's own, with a small client
// that grabs the keyboard the way a screen locker does and prints what each
// key press reads as.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/PrivateBusDaemon.hpp"
#include "platform/linux/PrivateXServer.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/TypedText.hpp"
#include "platform/linux/XTestKeyboardInjector.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::typedText;
using Outcome = KeyboardInjector::Outcome;

// The grabbing client, its output read line by line with a bound on each wait.
class KeyRecorder {
  public:
    ~KeyRecorder() {
        testing::stopProcess(pid_);
        if (out_ >= 0) ::close(out_);
    }

    bool start(const std::string& display) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        pid_ = testing::spawnQuiet({CORVANE_X_KEY_RECORDER, display}, fds[1]);
        ::close(fds[1]);
        out_ = fds[0];
        return nextLine() == "ready";
    }

    std::optional<std::string> nextLine(std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[256];
            const auto n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Every line up to and with the next "<Return>" (or until output stops).
    std::vector<std::string> untilReturn() {
        std::vector<std::string> lines;
        while (auto line = nextLine()) {
            lines.push_back(*line);
            if (*line == "<Return>") break;
        }
        return lines;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

class XTestKeyboardInjectorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!testing::PrivateXServer::installed()) return;
        server_ = new testing::PrivateXServer;
        display_ = server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!testing::PrivateXServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed (" << testing::PrivateXServer::kProgram
                         << "); the XTest backend is not tried";
        }
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        observer_ =
            XkbOpenDisplay(display_.c_str(), &xkbEventBase_, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(observer_, nullptr);
        XkbSelectEvents(observer_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        setLayout("us");
        ASSERT_TRUE(recorder_.start(display_)) << "the grabbing client did not start";
    }
    void TearDown() override {
        if (observer_ != nullptr) XCloseDisplay(observer_);
    }

    // Whether the server's layout could be set (setxkbmap may be missing).
    bool setLayout(const std::string& layout) {
        const std::string command =
            "setxkbmap -display " + display_ + " " + layout + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    std::vector<KeySym> keymap() {
        int min = 0, max = 0, perKey = 0;
        XDisplayKeycodes(observer_, &min, &max);
        KeySym* symbols =
            XGetKeyboardMapping(observer_, static_cast<KeyCode>(min), max - min + 1, &perKey);
        std::vector<KeySym> all(symbols, symbols + (max - min + 1) * perKey);
        XFree(symbols);
        return all;
    }

    // The observer hears of every change to the keymap.
    void forgetMappingChanges() { XSync(observer_, True); }
    int mappingChanges() {
        XSync(observer_, False);
        int changes = 0;
        while (XPending(observer_) > 0) {
            XEvent event;
            XNextEvent(observer_, &event);
            if (event.type == xkbEventBase_ &&
                reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbMapNotify) {
                ++changes;
            }
        }
        return changes;
    }

    std::optional<Outcome> type(const std::vector<KeyStroke>& strokes) {
        std::optional<Outcome> outcome;
        injector_.send(strokes, [&](Outcome o) { outcome = o; });
        testing::runUntil(
            loop_, [&] { return outcome.has_value(); }, 10s);
        return outcome;
    }

    static inline testing::PrivateXServer* server_ = nullptr;
    static inline std::string display_;

    VirtualRunLoop loop_;
    Display* observer_ = nullptr;
    int xkbEventBase_ = 0;
    KeyRecorder recorder_;
    XTestKeyboardInjector injector_{loop_, display_, 100ms};
};

struct Typing {
    const char* name;
    const char* text;
    std::vector<std::string> received;
    // Whether some character needs a key borrowed for the moment.
    bool remaps;
};

void PrintTo(const Typing& row, std::ostream* out) {
    *out << row.name;
}

class XTestTypingTest : public XTestKeyboardInjectorTest,
                        public ::testing::WithParamInterface<Typing> {};

// What the grabbing client reads is the text and Return, whether a key
// already had the character (with Shift where needed) or was lent one; a
// lent key is emptied again afterwards.
TEST_P(XTestTypingTest, ClientReadsTheTextThenReturnAndTheKeymapIsRestored) {
    const auto before = keymap();
    forgetMappingChanges();

    EXPECT_EQ(type(typedText(GetParam().text)), Outcome::typed);

    auto expected = GetParam().received;
    expected.push_back("<Return>");
    EXPECT_EQ(recorder_.untilReturn(), expected);
    EXPECT_EQ(keymap(), before);
    EXPECT_EQ(mappingChanges() > 0, GetParam().remaps);
    EXPECT_TRUE(injector_.canType());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XTestTypingTest,
    ::testing::Values(
        Typing{"OnTheLayoutWithShift",
               "p@ss W0rd",
               {"p", "@", "s", "s", " ", "W", "0", "r", "d"},
               false},
        Typing{"OffTheLayout",
               "p@ss w\xC3\xB6rd\xE2\x82\xAC",
               {"p", "@", "s", "s", " ", "w", "\xC3\xB6", "r", "d", "\xE2\x82\xAC"},
               true},
        // Past U+FFFF: one key event carrying the whole character.
        Typing{"BeyondTheBasicPlane", "a\xF0\x9F\x98\x80z", {"a", "\xF0\x9F\x98\x80", "z"}, true},
        Typing{"SameBorrowedCharacterTwice",
               "\xC3\x9F\xC3\xB6\xC3\x9F",
               {"\xC3\x9F", "\xC3\xB6", "\xC3\x9F"},
               true},
        Typing{"Nothing", "", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A German layout has "@" and "€" behind AltGr: they are typed there, with
// no key lent.
TEST_F(XTestKeyboardInjectorTest, UsesTheLevelThreeKeyOfTheLayout) {
    if (!setLayout("de")) GTEST_SKIP() << "setxkbmap cannot change the layout here";
    forgetMappingChanges();

    EXPECT_EQ(type(typedText("@\xE2\x82\xACzy")), Outcome::typed);

    EXPECT_EQ(recorder_.untilReturn(),
              (std::vector<std::string>{"@", "\xE2\x82\xAC", "z", "y", "<Return>"}));
    EXPECT_EQ(mappingChanges(), 0);
}

// A control character cannot be typed: nothing of the request arrives (the
// next request's text is the first thing the client reads), and the log
// names its position, never the text.
TEST_F(XTestKeyboardInjectorTest, UntypableCharacterSendsNothing) {
    LogCapture log;

    EXPECT_EQ(type(typedText("ab\tc")), Outcome::unmappable);
    EXPECT_EQ(type(typedText("x")), Outcome::typed);

    EXPECT_EQ(recorder_.untilReturn(), (std::vector<std::string>{"x", "<Return>"}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("carácter 3 de 4"), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(log.contains("ab"));
}

// No server at the display: every request is unavailable, and the log says
// so once.
TEST(XTestKeyboardInjectorNoDisplayTest, UnavailableWithOneLogLine) {
    LogCapture log;
    VirtualRunLoop loop;
    XTestKeyboardInjector injector(loop, "unix:4093", 100ms);
    std::vector<Outcome> outcomes;
    for (int i = 0; i < 2; ++i)
        injector.send(typedText("a"), [&](Outcome o) { outcomes.push_back(o); });

    ASSERT_TRUE(testing::runUntil(loop, [&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector{Outcome::unavailable, Outcome::unavailable}));
    EXPECT_FALSE(injector.canType());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "Teclado: XTest no disponible en unix:4093 (no se puede abrir la pantalla)"});
}

}  // namespace
}  // namespace corvane
