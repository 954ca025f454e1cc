// The owner's remote requests as the configuration replies bring them: which
// stamps count as a new request, what is remembered, and in what order the
// requests are started.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/ConfigurationFlags.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/DeviceRecord.hpp"
#include "service/DeviceReports.hpp"
#include "service/RemoteRequestHandler.hpp"
#include "service/RemoteRequestTarget.hpp"
#include "service/ServiceClient.hpp"
#include "service/ServiceFixture.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/PreferencesCodec.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

using Handler = RemoteRequestHandler;

struct Kind {
    const char* name;
    const char* member;
    std::string_view key;
    // Part of the log line of a request this build does not carry out.
    const char* logged = nullptr;
};

constexpr Kind kKinds[] = {
    {"lock", "lock_requested_at", Handler::lastHandledLockKey, nullptr},
    {"capture", "capture_requested_at", Handler::lastHandledCaptureKey, "de captura"},
    {"unlock", "unlock_requested_at", Handler::lastHandledUnlockKey},
    {"supervision", "supervision_requested_at", Handler::lastHandledSupervisionKey},
};

// Everything the handler does, in order, each with the stamp its kind had
// stored at that moment: "lock@s1" is a lock carried out while "s1" was
// already remembered; "capture@c1" the log line of a capture not carried
// out; "supervision@v1" the switch announced.
class RecordingTarget final : public RemoteRequestTarget {
  public:
    explicit RecordingTarget(std::vector<std::string>& events) : events_(events) {}
    std::function<std::string(const Kind&)> storedOf;
    void lockNow() override { events_.push_back("lock@" + storedOf(kKinds[0])); }
    void unlockNow(std::optional<std::string>, bool, UnlockResult done) override {
        events_.push_back("unlock@" + storedOf(kKinds[2]));
        done(false, "not_locked");
    }

  private:
    std::vector<std::string>& events_;
};

// A handler over preferences that a restart reads back from the same
// storage, with everything it reports to on a silent network.
class RemoteRequestRig {
  public:
    RemoteRequestRig() {
        target.storedOf = [this](const Kind& kind) { return stored(kind); };
        restart();
    }

    void restart() {
        stack.reset();
        defaults.emplace(storage, "preferences");
        stack.emplace(*defaults, client, notifications, target, gate);
    }
    void reply(const json::Value& config) {
        stack->handler.configurationArrived(parseDeviceConfiguration(config), 3);
        loop.runUntilIdle();
    }
    std::string stored(const Kind& kind) const {
        return defaults->optionalString(kind.key).value_or("<none>");
    }

    // What is built over one reading of the preferences.
    struct Stack {
        Stack(Preferences& defaults, ServiceClient& client, NotificationCenter& notifications,
              RemoteRequestTarget& target, CloseProtectionGate& gate)
            : record(defaults),
              flags({client, defaults, record, notifications, gate, this}),
              reports(client, record),
              handler({defaults, target, gate, flags, reports}) {}
        DeviceRecord record;
        ConfigurationFlags flags;
        DeviceReports reports;
        Handler handler;
    };

    std::vector<std::string> events;
    std::vector<std::string> logLines;
    VirtualRunLoop loop;
    SimHttpTransport http{loop};
    ServiceClient client{http, ServiceEndpoint("https://service.test/api/v1")};
    NotificationCenter notifications;
    SimPrompts prompts;
    Localization l10n = Localization::forLanguage("en");
    testing::FixedCloseProtection closeProtection{loop};
    CloseProtectionGate gate{closeProtection, prompts, l10n};
    MemoryPreferencesStorage storage;
    std::optional<Preferences> defaults;
    RecordingTarget target{events};
    std::optional<Stack> stack;

  private:
    LogSink sink_{[this](std::string_view line) {
        logLines.emplace_back(line);
        for (const auto& kind : kKinds) {
            if (kind.logged && line.find(kind.logged) != std::string_view::npos) {
                events.push_back(std::string(kind.name) + "@" + stored(kind));
            }
        }
    }};
    Subscription supervision_ = notifications.subscribe(
        notification::supervisionConfigChanged,
        [this](const Notification&) { events.push_back("supervision@" + stored(kKinds[3])); });
};

// One poll's "config", or a restart of the application between two polls.
struct Step {
    json::Value config;
    bool restart = false;
};
const Step kRestart{json::Value(), true};

struct StampRow {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
    // What each kind remembers at the end, "<none>" for nothing.
    std::vector<std::string> stored;  // lock, capture, unlock, supervision
};

const StampRow kStampRows[] = {
    {"TheSameStampDoesNothing",
     {{{{"lock_requested_at", "s1"}}}, {{{"lock_requested_at", "s1"}}}},
     {"lock@s1"},
     {"s1", "<none>", "<none>", "<none>"}},
    {"TheSameStampsDoNothingAfterARestart",
     {{{{"lock_requested_at", "s1"}, {"unlock_requested_at", "u1"}}},
      kRestart,
      {{{"lock_requested_at", "s1"}, {"unlock_requested_at", "u1"}}}},
     {"lock@s1", "unlock@u1"},
     {"s1", "<none>", "u1", "<none>"}},
    {"EachNewStampIsOneRequest",
     {{{{"lock_requested_at", "s1"}}},
      {{{"lock_requested_at", "s2"}}},
      {{{"lock_requested_at", "s2"}}},
      {{{"lock_requested_at", "s1"}}}},
     {"lock@s1", "lock@s2", "lock@s1"},
     {"s1", "<none>", "<none>", "<none>"}},
    {"AnEmptyStampIsIgnoredAndNotStored",
     {{{{"lock_requested_at", ""}, {"capture_requested_at", ""}}}},
     {},
     {"<none>", "<none>", "<none>", "<none>"}},
    {"AnEmptyOrMissingStampKeepsTheLastOneHandled",
     {{{{"lock_requested_at", "s1"}}},
      {{{"lock_requested_at", ""}}},
      {json::Value::object()},
      {{{"lock_requested_at", "s1"}}}},
     {"lock@s1"},
     {"s1", "<none>", "<none>", "<none>"}},
    {"AMistypedStampIsIgnored",
     {{{{"lock_requested_at", 1742000000},
        {"capture_requested_at", true},
        {"unlock_requested_at", nullptr},
        {"supervision_requested_at", json::Value::array({"s1"})}}}},
     {},
     {"<none>", "<none>", "<none>", "<none>"}},
    {"LockIsCarriedOutBeforeUnlock",
     {{{{"unlock_requested_at", "u1"}, {"lock_requested_at", "l1"}}}},
     {"lock@l1", "unlock@u1"},
     {"l1", "<none>", "u1", "<none>"}},
    {"EachKindIsRecognisedAndStoredInOrder",
     {{{{"supervision_requested_at", "v1"},
        {"unlock_requested_at", "u1"},
        {"capture_requested_at", "c1"},
        {"lock_requested_at", "l1"}}}},
     {"lock@l1", "capture@c1", "unlock@u1", "supervision@v1"},
     {"l1", "c1", "u1", "v1"}},
    {"KindsAreRememberedApart",
     {{{{"lock_requested_at", "t"}}},
      {{{"lock_requested_at", "t"}, {"capture_requested_at", "t"}}}},
     {"lock@t", "capture@t"},
     {"t", "t", "<none>", "<none>"}},
};

void PrintTo(const StampRow& row, std::ostream* out) {
    *out << row.name;
}

class StampRulesTest : public ::testing::TestWithParam<StampRow> {};

TEST_P(StampRulesTest, RecognisesEachRequestOnceAndStoresItFirst) {
    const auto& row = GetParam();
    RemoteRequestRig rig;
    for (const auto& step : row.steps) {
        if (step.restart) {
            rig.restart();
        } else {
            rig.reply(step.config);
        }
    }
    EXPECT_EQ(rig.events, row.events);
    std::vector<std::string> stored;
    for (const auto& kind : kKinds) stored.push_back(rig.stored(kind));
    EXPECT_EQ(stored, row.stored);
}

INSTANTIATE_TEST_SUITE_P(Replies, StampRulesTest, ::testing::ValuesIn(kStampRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The service's stamp is whatever text it sends: as long as a reply may be,
// with NUL bytes, quotes, control characters and text in any script. It is
// remembered byte for byte, also through the preferences file, and never
// copied into the log.
TEST(RemoteRequestHandlerTest, AHostileStampIsStoredAndComparedWithoutHarm) {
    using namespace std::string_literals;
    const std::string huge = std::string(900 * 1024, 'x') + "\xE2\x80\xAE";
    const std::string odd = "a\0b\"\\\n\x7f"s + "\xF0\x9F\x94\x92";
    for (const auto& stamp : {huge, odd}) {
        SCOPED_TRACE(stamp.size());
        // Through JSON text, as the reply arrives.
        const json::Value config = json::Value::parse(
            json::Value{{"lock_requested_at", stamp}, {"unlock_requested_at", stamp}}.dump());

        RemoteRequestRig rig;
        rig.reply(config);
        rig.reply(config);
        ASSERT_EQ(rig.events.size(), 2u);
        EXPECT_EQ(rig.defaults->optionalString(Handler::lastHandledLockKey), stamp);
        EXPECT_EQ(rig.defaults->optionalString(Handler::lastHandledUnlockKey), stamp);

        // Written to the file and read back at the next launch: still handled.
        const auto reread =
            PreferencesCodec::decode(PreferencesCodec::encode(rig.storage.saved("preferences")));
        ASSERT_TRUE(reread);
        rig.storage.save("preferences", *reread);
        rig.restart();
        rig.reply(config);
        EXPECT_EQ(rig.events.size(), 2u);

        // A stamp that differs only in its last byte (after a NUL byte, for
        // the odd one) is a new request.
        std::string next = stamp;
        next.back() = static_cast<char>(next.back() ^ 1);
        rig.reply(json::Value{{"lock_requested_at", next}});
        EXPECT_EQ(rig.events.size(), 3u);

        ASSERT_FALSE(rig.logLines.empty());
        for (const auto& line : rig.logLines) EXPECT_LT(line.size(), 200u) << "no stamp in the log";
    }
}

}  // namespace
}  // namespace corvane
