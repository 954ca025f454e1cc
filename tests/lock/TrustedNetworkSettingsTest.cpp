#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TrustedNetworkFixture.hpp"
#include "lock/TrustedNetworkSettings.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using Authorization = WifiNetwork::Authorization;
using Names = std::vector<std::string>;

class TrustedNetworkSettingsTest : public ::testing::Test,
                                   protected testing::TrustedNetworkFixture {
  protected:
    Names stored() const { return defaults.stringArray(TrustedNetworkSettings::trustedSSIDsKey); }
    // The SSID and the path of every request sent to the service.
    std::vector<std::pair<std::string, std::string>> requestsSent() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& request : http.requests) {
            const auto body = json::Value::parse(request.body, nullptr, false);
            out.emplace_back(request.url.substr(request.url.rfind('/') + 1),
                             body.is_object() ? body.value("ssid", "") : "");
            EXPECT_EQ(body.value("mac_device_id", std::int64_t{0}), kDesktop);
        }
        return out;
    }
    using Requests = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(TrustedNetworkSettingsTest, AnEmptyListTrustsNothingAndReadsNoNetwork) {
    wifi.join("Home");
    testing::LogCapture log;
    EXPECT_FALSE(settings.isOnTrustedNetwork());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TrustedNetworkSettingsTest, TrustsExactlyTheListedNames) {
    settings.replaceTrustedSSIDs({"Home", "Office"});
    struct Row {
        std::optional<std::string> current;
        bool trusted;
    };
    for (const Row& row : {Row{"Home", true}, Row{"Office", true}, Row{"home", false},
                           Row{"Home ", false}, Row{"Café", false}, Row{std::nullopt, false}}) {
        SCOPED_TRACE(row.current.value_or("(no network)"));
        wifi.current.ssid = row.current;
        EXPECT_EQ(settings.isOnTrustedNetwork(), row.trusted);
    }
}

TEST_F(TrustedNetworkSettingsTest, AReplacedListHoldingTheCurrentNetworkTrustsItAtOnce) {
    wifi.join("Home");
    const std::size_t requestsBefore = http.requests.size();
    settings.replaceTrustedSSIDs({"Office", "Home", "Office"});
    EXPECT_TRUE(settings.isOnTrustedNetwork());
    EXPECT_EQ(settings.trustedSSIDs(), (Names{"Office", "Home", "Office"}));  // taken as it comes
    EXPECT_EQ(stored(), (Names{"Office", "Home", "Office"}));
    EXPECT_EQ(http.requests.size(), requestsBefore);
}

TEST_F(TrustedNetworkSettingsTest, AddingTheCurrentNetworkAppendsStoresAndTellsTheService) {
    settings.replaceTrustedSSIDs({"Office"});
    int changes = 0;
    Connection heard = settings.observe([&] { ++changes; });
    wifi.join("Home");
    settings.addCurrentNetwork();
    EXPECT_EQ(settings.trustedSSIDs(), (Names{"Office", "Home"}));
    EXPECT_EQ(stored(), (Names{"Office", "Home"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(requestsSent(), (Requests{{"add_trusted_network.php", "Home"}}));
}

TEST_F(TrustedNetworkSettingsTest, AddingAListedOrMissingNetworkChangesNothing) {
    settings.replaceTrustedSSIDs({"Home"});
    const std::size_t writes = defaults.writeCount();
    wifi.join("Home");
    settings.addCurrentNetwork();
    wifi.leave();
    settings.addCurrentNetwork();
    wifi.join("");  // a hidden network has no name to trust
    settings.addCurrentNetwork();
    EXPECT_EQ(settings.trustedSSIDs(), (Names{"Home"}));
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(TrustedNetworkSettingsTest, RemovingDropsEveryCopyAndAlwaysTellsTheService) {
    settings.replaceTrustedSSIDs({"Home", "Office", "Home", "Lab"});
    settings.removeTrustedNetwork("Home");
    EXPECT_EQ(settings.trustedSSIDs(), (Names{"Office", "Lab"}));
    settings.removeTrustedNetwork("Nowhere");
    EXPECT_EQ(settings.trustedSSIDs(), (Names{"Office", "Lab"}));
    EXPECT_EQ(stored(), (Names{"Office", "Lab"}));
    EXPECT_EQ(requestsSent(), (Requests{{"delete_trusted_network.php", "Home"},
                                        {"delete_trusted_network.php", "Nowhere"}}));
}

TEST_F(TrustedNetworkSettingsTest, StartsFromTheStoredList) {
    settings.replaceTrustedSSIDs({"Home", "Office"});
    const TrustedNetworkSettings again(defaults, wifi, records, loop);
    EXPECT_EQ(again.trustedSSIDs(), (Names{"Home", "Office"}));
    defaults.set(TrustedNetworkSettings::trustedSSIDsKey, "Home");  // not a list
    const TrustedNetworkSettings damaged(defaults, wifi, records, loop);
    EXPECT_TRUE(damaged.trustedSSIDs().empty());
}

// The line logged on every read of the current network.
struct Reading {
    const char* name;
    WifiNetwork::Status status;
    std::optional<std::string> ssid;
    std::string line;
};

void PrintTo(const Reading& row, std::ostream* os) {
    *os << row.name;
}

class CurrentSSIDTest : public TrustedNetworkSettingsTest,
                        public ::testing::WithParamInterface<Reading> {};

TEST_P(CurrentSSIDTest, LogsWhatItReadAsOptionals) {
    const Reading& reading = GetParam();
    wifi.current = reading.status;
    testing::LogCapture log;
    EXPECT_EQ(settings.currentSSID(), reading.ssid);
    EXPECT_EQ(log.lines(), (Names{reading.line}));
}

INSTANTIATE_TEST_SUITE_P(
    Readings, CurrentSSIDTest,
    ::testing::Values(
        Reading{
            "connected",
            {"wlan0", true, "Home"},
            "Home",
            "🛜 [TrustedNetworkSettings] interface=Optional(\"wlan0\"), powerOn=Optional(true), "
            "ssid=Optional(\"Home\"), authStatus=3"},
        Reading{"notConnected",
                {"wlp2s0", false, std::nullopt},
                std::nullopt,
                "🛜 [TrustedNetworkSettings] interface=Optional(\"wlp2s0\"), "
                "powerOn=Optional(false), ssid=nil, authStatus=3"},
        Reading{"noInterface",
                {std::nullopt, std::nullopt, std::nullopt},
                std::nullopt,
                "🛜 [TrustedNetworkSettings] interface=nil, powerOn=nil, ssid=nil, authStatus=3"},
        Reading{
            "hiddenNetwork",
            {"wlan0", true, ""},
            std::nullopt,
            "🛜 [TrustedNetworkSettings] interface=Optional(\"wlan0\"), powerOn=Optional(true), "
            "ssid=nil, authStatus=3"},
        Reading{
            "nameThatCouldBreakTheLine",
            {"wlan0", true, "Bob's \"net\"\n\x01\\"},
            "Bob's \"net\"\n\x01\\",
            "🛜 [TrustedNetworkSettings] interface=Optional(\"wlan0\"), powerOn=Optional(true), "
            "ssid=Optional(\"Bob\\'s \\\"net\\\"\\n\\u{1}\\\\\"), authStatus=3"}),
    [](const ::testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

class AuthorizationTest : public TrustedNetworkSettingsTest,
                          public ::testing::WithParamInterface<Authorization> {};

TEST_P(AuthorizationTest, AsksOnlyWhenNeverAsked) {
    wifi.permission = GetParam();
    wifi.servicesEnabled = false;
    TrustedNetworkSettings asking(defaults, wifi, records, loop);
    testing::LogCapture log;
    asking.requestAuthorizationIfNeeded();
    const bool asked = GetParam() == Authorization::notDetermined;
    EXPECT_EQ(wifi.authorizationRequests, asked ? 1 : 0);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(),
              "🛜 [TrustedNetworkSettings] requestAuthorizationIfNeeded, authStatus actual=" +
                  std::to_string(static_cast<int>(GetParam())) +
                  ", locationServicesEnabled(global)=false");
}

INSTANTIATE_TEST_SUITE_P(Statuses, AuthorizationTest,
                         ::testing::Values(Authorization::notDetermined, Authorization::restricted,
                                           Authorization::denied, Authorization::authorizedAlways,
                                           Authorization::authorizedWhenInUse));

TEST_F(TrustedNetworkSettingsTest, FollowsTheAnswerToThePermissionRequest) {
    wifi.permission = Authorization::notDetermined;
    TrustedNetworkSettings asking(defaults, wifi, records, loop);
    int changes = 0;
    Connection heard = asking.observe([&] { ++changes; });
    testing::LogCapture log;
    asking.requestAuthorizationIfNeeded();
    loop.runUntilIdle();
    EXPECT_EQ(asking.authorizationStatus(), Authorization::authorizedWhenInUse);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(
        log.contains("🛜 [TrustedNetworkSettings] locationManagerDidChangeAuthorization -> 4"));
    asking.openLocationPrivacySettings();
    EXPECT_EQ(wifi.privacySettingsOpened, 1);
}

}  // namespace
}  // namespace corvane
