// A desktop (or someone posing as one) sending alerts in bulk: a burst of
// ten, then one a minute per desktop, and each account keeps a bounded
// number of alerts, dropping the oldest first.

#include "AlertBody.hpp"
#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

using namespace std::chrono_literals;

class AlertLimits : public RouterFixture {
 protected:
  explicit AlertLimits(RouterOptions options = fastOptions()) : RouterFixture(options) {}

  void SetUp() override {
    userId = registerUser();
    desks = {registerMac(userId).id, registerMac(userId).id};
    phoneToken = phoneLogin();
  }

  Response sendAlert(std::int64_t macId, const std::string& message, std::size_t photoBytes = 0) {
    const std::string boundary = "B-1234";
    std::optional<std::string> jpeg;
    if (photoBytes > 0) jpeg = "\xFF\xD8\xFF" + std::string(photoBytes - 3, 'j');
    return post("/alerts/report_alert.php",
                desktopAlertBody(boundary, userId, macId, "intruder_photo", "Alert", message, jpeg),
                "multipart/form-data; boundary=" + boundary);
  }

  std::vector<std::string> storedMessages() {
    std::vector<std::string> out;
    const auto reply = get("/mobile/alerts?limit=200", phoneToken);
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto alerts = json(reply).at("alerts");
    for (const auto& a : alerts) out.push_back(a.at("message"));
    return out;
  }

  std::int64_t userId = 0;
  std::vector<std::int64_t> desks;
  std::string phoneToken;
};

struct AlertStep {
  std::size_t desk;
  int times;
  std::chrono::seconds waitBefore;
  int status;  // of the last one
};

struct AlertCase {
  const char* name;
  std::vector<AlertStep> steps;
  std::size_t stored;
};

class AlertRate : public AlertLimits, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(AlertRate, ABurstOfTenThenOneAMinutePerDesktop) {
  int sent = 0;
  for (std::size_t s = 0; s < GetParam().steps.size(); ++s) {
    const auto& step = GetParam().steps[s];
    SCOPED_TRACE("step " + std::to_string(s));
    Response last{};
    for (int i = 0; i < step.times; ++i) {
      now += step.waitBefore;
      last = sendAlert(desks[step.desk], "alert " + std::to_string(sent++));
    }
    EXPECT_EQ(last.status, step.status) << last.body;
    if (step.status == 429) {
      EXPECT_EQ(json(last).at("error"), "too_many_alerts");
    }
  }
  // Refused alerts are not stored.
  EXPECT_EQ(storedMessages().size(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertRate,
    ::testing::Values(AlertCase{"BurstOfTen", {{0, 10, 0s, 200}}, 10},
                      AlertCase{"EleventhAtOnce", {{0, 11, 0s, 429}}, 10},
                      AlertCase{"OtherDesktopHasItsOwnBurst", {{0, 11, 0s, 429}, {1, 10, 0s, 200}}, 20},
                      AlertCase{"OneMoreEachMinute", {{0, 10, 0s, 200}, {0, 1, 60s, 200}, {0, 1, 30s, 429}}, 11},
                      // A steady one a minute goes on for ever.
                      AlertCase{"SteadyOneAMinute", {{0, 120, 60s, 200}}, 120},
                      // 20 minutes at two a minute: the burst and 19 more.
                      AlertCase{"TwoAMinuteRunsDry", {{0, 40, 30s, 429}}, 29},
                      AlertCase{"AQuietHourRefillsTheBurst",
                                {{0, 11, 0s, 429}, {0, 1, 3600s, 200}, {0, 9, 0s, 200}, {0, 1, 0s, 429}}, 20}),
    [](const auto& info) { return std::string(info.param.name); });

class AlertQuota : public AlertLimits {
 protected:
  AlertQuota() : AlertLimits(smallQuota()) {}

  static RouterOptions smallQuota() {
    auto options = fastOptions();
    options.alertQuotaCount = 3;
    options.alertQuotaBytes = 2500;
    return options;
  }
};

TEST_F(AlertQuota, TheOldestAlertsGoFirst) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(sendAlert(desks[i % 2], "alert " + std::to_string(i)).status, 200);
  EXPECT_EQ(storedMessages(), (std::vector<std::string>{"alert 4", "alert 3", "alert 2"}));

  // Photos count by their size: two of 1000 bytes fit, a third pushes out
  // everything older than the newest two.
  for (int i = 5; i < 8; ++i) ASSERT_EQ(sendAlert(desks[0], "photo " + std::to_string(i), 1000).status, 200);
  EXPECT_EQ(storedMessages(), (std::vector<std::string>{"photo 7", "photo 6"}));
}

}  // namespace
}  // namespace corvane::server::testing
