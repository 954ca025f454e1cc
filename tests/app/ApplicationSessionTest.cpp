// The application as a user meets it, on simulated hardware and virtual time
// against the reference service in-process: sign up, pair a phone from the
// phone's side, log out and back in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Application.hpp"
#include "platform/sim/SimPlatform.hpp"
#include "service/DeviceRecord.hpp"
#include "service/ReferenceService.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/PreferencesCodec.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

using ::testing::ElementsAre;

constexpr const char* kEmail = "ana@example.com";
constexpr const char* kPassword = "secreto-de-prueba";
constexpr const char* kPhone = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";

class ApplicationSessionTest : public ::testing::Test {
  protected:
    ApplicationSessionTest() { service.serve(sim.http); }

    bool loggedIn(std::optional<AuthService::Outcome>& outcome) {
        loop.runUntilIdle();
        return outcome && outcome->displayName;
    }
    // Signed up, the phone paired from its side, and the poll has handed
    // it to the radio.
    void pairedAndScanning() {
        std::optional<AuthService::Outcome> outcome;
        app.createAccount("Ana", kEmail, kPassword, [&](AuthService::Outcome o) { outcome = o; });
        ASSERT_TRUE(loggedIn(outcome));
        const auto desktop = preferences.standard().integer(DeviceRecord::macDeviceIdKey, 0);
        ASSERT_GT(desktop, 0);
        service.registerPhone(service.phoneLogin(kEmail, kPassword), kPhone, desktop);
        loop.advanceSeconds(3);
        ASSERT_TRUE(scanningForThePhone());
    }
    bool scanningForThePhone() const {
        return sim.bluetooth.isScanning() &&
               sim.bluetooth.scannedServices() ==
                   std::vector<BluetoothUuid>{*BluetoothUuid::parse(kPhone)};
    }

    MemoryPreferencesStorage storage;
    VirtualRunLoop loop;
    SimPlatform sim{loop, loop};
    PreferencesStore preferences{storage};
    testing::ReferenceService service{loop};
    Application app{sim.view(), preferences, Localization::forLanguage("en"),
                    ServiceEndpoint("https://service.test/api/v1")};
};

TEST_F(ApplicationSessionTest, LoggingOutAndBackInScansForTheSamePhoneAgain) {
    pairedAndScanning();

    app.logOut();
    loop.advanceSeconds(10);
    EXPECT_FALSE(sim.bluetooth.isScanning());

    std::optional<AuthService::Outcome> outcome;
    app.logIn(kEmail, kPassword, [&](AuthService::Outcome o) { outcome = o; });
    ASSERT_TRUE(loggedIn(outcome));
    EXPECT_TRUE(scanningForThePhone()) << "the phone did not change, the scan must still restart";
    loop.advanceSeconds(9);  // polls naming the same phone keep it so
    EXPECT_TRUE(scanningForThePhone());
}

// The session token and the phone's secret are in the secret store under the
// user's login name; the preferences, as they would be written to disk,
// hold neither.
TEST_F(ApplicationSessionTest, TheSecretsOfAPairedDesktopAreNotInThePreferences) {
    pairedAndScanning();
    const std::string desktop =
        std::to_string(preferences.standard().integer(DeviceRecord::macDeviceIdKey, 0));
    const std::string file = PreferencesCodec::encode(storage.saved("preferences"));
    for (const auto service : {Keychain::sessionTokenService, Keychain::sharedSecretService}) {
        SCOPED_TRACE(service);
        const auto item = sim.keychain.items.find({std::string(service), sim.host.login, desktop});
        ASSERT_NE(item, sim.keychain.items.end());
        ASSERT_FALSE(item->second.empty());
        EXPECT_EQ(file.find(item->second.reveal()), std::string::npos);
    }
    EXPECT_EQ(file.find("corvane.sessionToken"), std::string::npos);
    EXPECT_EQ(file.find("corvane.cachedSharedSecret"), std::string::npos);
}

TEST_F(ApplicationSessionTest, AFailedLoginStartsNothing) {
    std::optional<AuthService::Outcome> outcome;
    app.logIn(kEmail, kPassword, [&](AuthService::Outcome o) { outcome = o; });
    EXPECT_FALSE(loggedIn(outcome));
    ASSERT_TRUE(outcome);
    loop.advanceSeconds(10);
    EXPECT_THAT(sim.http.requests.size(), 1u) << "only the login itself";
    EXPECT_FALSE(sim.bluetooth.isScanning());
}

}  // namespace
}  // namespace corvane
