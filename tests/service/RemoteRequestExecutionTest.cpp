// The owner's unlock and supervision requests carried out: what the screen
// is asked, which password decides a protected switch-off, and what the
// service is told afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "events/NotificationNames.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/LogCapture.hpp"

namespace corvane::testing {
namespace {

// Fixture that adds a poll helper, a filter over sent requests and a recorder of
// supervision-change notifications; the constructor sets a success body through answer as the
// default reply.
class RemoteRequestExecutionTest : public ServiceFixture {
  protected:
    RemoteRequestExecutionTest() { answer(R"({"status":"success"})"); }

    // One poll whose "config" is `config`; every other request succeeds.
    void poll(json::Value members) {
        // The members are wrapped under "config", the shape a poll reply takes, and the reply is
        // captured by value so the responder outlives this call.
        const json::Value reply = {{"config", std::move(members)}};
        http.responder = [reply](const HttpRequest& request) {
            // Requests are told apart by URL substring: any URL containing get_config.php gets the
            // config reply, and everything else gets the plain success body.
            const bool isPoll = request.url.find("get_config.php") != std::string::npos;
            return HttpResult(HttpResponse{200, isPoll ? reply.dump() : R"({"status":"success"})"});
        };
        // fetchConfig only starts the poll; runUntilIdle then drives the loop until the reply and
        // every request it causes are handled, so assertions after poll see all of them.
        config.fetchConfig();
        loop.runUntilIdle();
    }

    // Each request after the poll: its path and its JSON body.
    std::vector<std::pair<std::string, json::Value>> sentAfterPolls() const {
        std::vector<std::pair<std::string, json::Value>> out;
        for (const auto& r : http.requests) {
            // Every poll is skipped, including earlier ones, so the result holds only the requests
            // the replies caused, in the order they were sent.
            if (r.url.find("get_config.php") != std::string::npos) continue;
            // The cut drops kBase plus one character, the slash, so kBase +
            // "/devices/update_config.php" yields "devices/update_config.php".
            out.emplace_back(r.url.substr(std::string(kBase).size() + 1), bodyOf(r));
        }
        return out;
    }

    // One entry per supervisionConfigChanged notification, in arrival order; both payload booleans
    // are dereferenced, so each announcement is expected to carry them.
    std::vector<std::pair<bool, bool>> announced;  // enabled, requirePassword
    // The senders are kept so a test can check which object made the announcement.
    std::vector<const void*> announcers;
    // Declared after the vectors it writes to, so they are constructed first; the subscription
    // lives exactly as long as the fixture.
    Subscription heard_ = notifications.subscribe(
        notification::supervisionConfigChanged, [this](const Notification& n) {
            announced.emplace_back(*n.payload.boolValue(payload::enabled),
                                   *n.payload.boolValue(payload::requirePassword));
            announcers.push_back(n.sender);
        });
};

// --- supervision --------------------------------------------------------------------

struct SupervisionRow {
    // Used as the instance name by the instantiation and by PrintTo.
    const char* name;
    std::optional<bool> requested = std::nullopt;            // "supervision_requested_enabled"
    std::optional<bool> protect = std::nullopt;              // "require_password_for_supervision"
    std::optional<std::string> password = std::nullopt;      // the close-protection password
    std::optional<std::string> confirmation = std::nullopt;  // "pending_supervision_confirmation"
    // When set, the request must be refused, and this is the reason the report must carry.
    std::optional<std::string> refusedWith = std::nullopt;   // none: accepted
    // Checked only on accepted rows; a refused row leaves the cached value unchanged.
    bool enabled = false;                                    // what an accepted request sets
};

// Rules the rows pin down: an absent requested value means on; an absent protection flag means
// unprotected; a switch-on never needs a password; the confirmation must match exactly, so "llave"
// fails against "Llave"; an empty confirmation passes only against an empty password; and with no
// close password configured the reason differs even when a confirmation is sent.
const SupervisionRow kSupervisionRows[] = {
    {.name = "SwitchOffUnprotectedNeedsNoConfirmation", .requested = false, .protect = false},
    {.name = "SwitchOffWithTheProtectionAbsentIsUnprotected", .requested = false},
    {.name = "SwitchOnUnderProtectionNeedsNoPassword",
     .requested = true,
     .protect = true,
     .enabled = true},
    {.name = "AnAbsentRequestedValueMeansOn", .protect = true, .enabled = true},
    {.name = "ProtectedWithTheRightPassword",
     .requested = false,
     .protect = true,
     .password = "Llave ñ 🔑",
     .confirmation = "Llave ñ 🔑"},
    {.name = "ProtectedWithAWrongPassword",
     .requested = false,
     .protect = true,
     .password = "Llave",
     .confirmation = "llave",
     .refusedWith = "wrong_confirmation_password"},
    {.name = "ProtectedWithoutAConfirmation",
     .requested = false,
     .protect = true,
     .password = "Llave",
     .refusedWith = "wrong_confirmation_password"},
    {.name = "ProtectedWithAnEmptyConfirmation",
     .requested = false,
     .protect = true,
     .password = "Llave",
     .confirmation = "",
     .refusedWith = "wrong_confirmation_password"},
    {.name = "TheEmptyPasswordIsAPassword",
     .requested = false,
     .protect = true,
     .password = "",
     .confirmation = ""},
    {.name = "ProtectedWithoutAClosePassword",
     .requested = false,
     .protect = true,
     .confirmation = "Llave",
     .refusedWith = "confirmation_required_but_not_configured"},
};

// gtest prints parameters through PrintTo, so failures show the row name instead of raw bytes.
void PrintTo(const SupervisionRow& row, std::ostream* out) {
    *out << row.name;
}

class SupervisionRequestTest : public RemoteRequestExecutionTest,
                               public ::testing::WithParamInterface<SupervisionRow> {};

TEST_P(SupervisionRequestTest, IsDecidedThenReported) {
    const auto& row = GetParam();
    registered();
    // The password must be in place before the poll, because the decision is taken while the reply
    // is handled.
    closeProtection.password = row.password;
    // The stamp marks a new supervision request; each optional member is written only when the row
    // sets it, so the rows can test absent keys.
    json::Value reply = {{"supervision_requested_at", "v1"}};
    if (row.requested) reply["supervision_requested_enabled"] = *row.requested;
    if (row.protect) reply["require_password_for_supervision"] = *row.protect;
    if (row.confirmation) reply["pending_supervision_confirmation"] = *row.confirmation;
    // Created before the poll so it collects every line the handling logs; those lines are
    // searched for the password at the end.
    LogCapture log;
    poll(reply);
    // The reply's own flags arrive first: what they announce is not the request.
    announced.clear();
    announcers.clear();

    const auto sent = sentAfterPolls();
    if (row.refusedWith) {
        // A refusal produces exactly one request, the report with success false and the row's
        // reason, and no configuration update.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, "devices/report_supervision_result.php");
        EXPECT_EQ(
            sent[0].second,
            (json::Value{{"mac_device_id", 3}, {"success", false}, {"reason", *row.refusedWith}}));
        EXPECT_TRUE(config.cachedSupervisionEnabled()) << "nothing else changes";
    } else {
        // An acceptance writes the new value first and reports success second; the order is
        // asserted.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].first, "devices/update_config.php");
        EXPECT_EQ(sent[0].second,
                  (json::Value{{"mac_device_id", 3}, {"supervision_enabled", row.enabled}}));
        EXPECT_EQ(sent[1].first, "devices/report_supervision_result.php");
        EXPECT_EQ(sent[1].second, (json::Value{{"mac_device_id", 3}, {"success", true}}));
        EXPECT_EQ(config.cachedSupervisionEnabled(), row.enabled);
    }
    EXPECT_TRUE(prompts.passwordPrompts.empty()) << "a remote request never asks on this desk";
    for (const auto& line : log.lines()) {
        // Empty passwords are skipped because finding an empty string matches at position 0 of
        // every line.
        if (row.password && !row.password->empty()) {
            EXPECT_EQ(line.find(*row.password), std::string::npos) << line;
        }
    }
}

// Each instance is named after its row, so row names must be valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, SupervisionRequestTest, ::testing::ValuesIn(kSupervisionRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteRequestExecutionTest, AnAcceptedSwitchIsAnnouncedAsTheServicesChange) {
    registered();
    // An unprotected switch-off is accepted at once, and it must yield exactly one announcement,
    // {false, false}, sent by config.
    poll({{"supervision_requested_at", "v1"},
          {"supervision_requested_enabled", false},
          {"require_password_for_supervision", false}});
    EXPECT_EQ(announced, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_EQ(announcers, std::vector<const void*>{&config});
}

// A switch-off still waiting for the secret store must not land after a
// switch-on the owner asked for later.
TEST_F(RemoteRequestExecutionTest, SupervisionRequestsAreDecidedInTheOrderTheyCame) {
    registered();
    // v1 is a protected switch-off whose confirmation matches "pw"; v2 is a protected switch-on,
    // which needs no password.
    closeProtection.password = "pw";
    const json::Value off = {{"supervision_requested_at", "v1"},
                             {"supervision_requested_enabled", false},
                             {"require_password_for_supervision", true},
                             {"pending_supervision_confirmation", "pw"}};
    const json::Value on = {{"supervision_requested_at", "v2"},
                            {"supervision_requested_enabled", true},
                            {"require_password_for_supervision", true}};
    // polls is captured by value in a mutable lambda, so the first poll gets off and every later
    // poll gets on.
    http.responder = [&, polls = 0](const HttpRequest& request) mutable {
        if (request.url.find("get_config.php") == std::string::npos) {
            return HttpResult(HttpResponse{200, R"({"status":"success"})"});
        }
        return HttpResult(
            HttpResponse{200, json::Value{{"config", polls++ == 0 ? off : on}}.dump()});
    };
    // With hold on, both polls are started before either reply is delivered.
    http.hold = true;
    config.fetchConfig();
    config.fetchConfig();
    http.release(0);
    http.release(0);  // both replies handled before the store answers
    http.hold = false;
    // Only now can the store answer v1's check; the expected writes, false and then true, show
    // that v2's acceptance waited for v1's decision.
    loop.runUntilIdle();

    std::vector<json::Value> written;
    for (const auto& [path, body] : sentAfterPolls()) {
        if (path == "devices/update_config.php") written.push_back(body["supervision_enabled"]);
    }
    EXPECT_EQ(written, (std::vector<json::Value>{false, true}));
    EXPECT_TRUE(config.cachedSupervisionEnabled());
}

// --- unlock ---------------------------------------------------------------------------

struct UnlockRow {
    const char* name;
    json::Value members;  // beside the stamp
    // What the screen is expected to be handed: the confirmation and whether one is demanded.
    RecordingRemoteRequests::Unlock asked;
    // What the recording screen answers: success and an optional reason.
    std::pair<bool, std::optional<std::string>> result;
    json::Value report;
};

// An absent or non-boolean demand counts as required, the confirmation is passed on as sent, and a
// failure reason from the screen is copied into the report.
const UnlockRow kUnlockRows[] = {
    {"TheConfirmationAndTheDemandTravelOn",
     {{"pending_unlock_confirmation", "pw"}, {"require_unlock_confirmation", true}},
     {"pw", true},
     {true, std::nullopt},
     {{"mac_device_id", 3}, {"success", true}}},
    {"AnAbsentDemandMeansConfirmationRequired",
     json::Value::object(),
     {std::nullopt, true},
     {false, "confirmation_required_but_not_configured"},
     {{"mac_device_id", 3},
      {"success", false},
      {"reason", "confirmation_required_but_not_configured"}}},
    {"AMistypedDemandMeansConfirmationRequired",
     {{"require_unlock_confirmation", "no"}},
     {std::nullopt, true},
     {false, "wrong_confirmation_password"},
     {{"mac_device_id", 3}, {"success", false}, {"reason", "wrong_confirmation_password"}}},
    {"NoDemandNoConfirmation",
     {{"require_unlock_confirmation", false}},
     {std::nullopt, false},
     {false, "not_locked"},
     {{"mac_device_id", 3}, {"success", false}, {"reason", "not_locked"}}},
};

void PrintTo(const UnlockRow& row, std::ostream* out) {
    *out << row.name;
}

class UnlockRequestTest : public RemoteRequestExecutionTest,
                          public ::testing::WithParamInterface<UnlockRow> {};

TEST_P(UnlockRequestTest, IsHandedToTheScreenAndItsOutcomeReported) {
    const auto& row = GetParam();
    registered();
    // Set before the poll, because the screen is asked while the reply is handled.
    remoteRequests.unlockResult = row.result;
    json::Value reply = row.members;
    reply["unlock_requested_at"] = "u1";
    poll(reply);
    EXPECT_EQ(remoteRequests.unlocks, std::vector<RecordingRemoteRequests::Unlock>{row.asked});
    const auto sent = sentAfterPolls();
    // Unlock sends only its report and no configuration update.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "devices/report_unlock_result.php");
    EXPECT_EQ(sent[0].second, row.report);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnlockRequestTest, ::testing::ValuesIn(kUnlockRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- both -----------------------------------------------------------------------------

TEST_F(RemoteRequestExecutionTest, NothingIsReportedWithoutADeviceId) {
    closeProtection.password = "pw";
    // Both requests would succeed: the password matches the confirmation, and the screen accepts.
    remoteRequests.unlockResult = {true, std::nullopt};
    // The poll itself needs a device id; the desktop is unregistered while
    // the reply is on its way.
    registered();
    http.responder = [](const HttpRequest&) {
        return HttpResult(
            HttpResponse{200, json::Value{{"config",
                                           {{"unlock_requested_at", "u1"},
                                            {"supervision_requested_at", "v1"},
                                            {"supervision_requested_enabled", false},
                                            {"require_password_for_supervision", true},
                                            {"pending_supervision_confirmation", "pw"}}}}
                                  .dump()});
    };
    http.hold = true;
    config.fetchConfig();
    // The device id is cleared while the reply is held, so it is handled as if the device were
    // unregistered.
    defaults.set(MacDeviceConfigService::macDeviceIdKey, 0);
    http.release(0);
    http.hold = false;
    loop.runUntilIdle();
    // The unlock still reaches the screen; only requests with "report_" in their path must be
    // absent.
    EXPECT_EQ(remoteRequests.unlocks.size(), 1u);
    for (const auto& [path, body] : sentAfterPolls()) {
        EXPECT_EQ(path.find("report_"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace corvane::testing
