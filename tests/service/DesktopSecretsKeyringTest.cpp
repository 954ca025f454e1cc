// The desktop's secrets in a real secret store (gnome-keyring on a private
// session bus) and a real preferences file: what one run keeps, the next
// run has, and the file on disk never holds. Real time, every wait bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "platform/linux/PrivateKeyring.hpp"
#include "platform/linux/PrivateSessionBus.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/GeneratedPassword.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// GoogleTest takes ownership of the environment and sets it up before any test; binding the result
// to a namespace-scope constant makes the registration happen during static initialisation.
const auto* const privateSessionBus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

constexpr const char* kPhone = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";

// One run of the desktop's service side: its preferences in `folder`, the
// keyring on the session bus, the network scripted by the test.
struct DesktopRun : ServiceCollaborators {
    // Members are built in declaration order, so the loop exists before http and the keychain,
    // storage before defaults, and client before config.
    explicit DesktopRun(const std::filesystem::path& folder) : storage(folder) {}

    VirtualRunLoop loop;
    JsonFilePreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    SimHttpTransport http{loop};
    SecretServiceKeychain keychain{loop};
    ServiceClient client{http, ServiceEndpoint("https://service.test/api/v1")};
    MacDeviceConfigService config{wiredTo(client, defaults, loop, keychain, "alba")};
};

// Returns the whole file as text, or an empty string if it cannot be opened.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each matching line adds one, because the bool converts to 0 or 1.
std::size_t linesWith(const LogCapture& log, const std::string& fragment) {
    std::size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(fragment) != std::string::npos;
    return count;
}

TEST(DesktopSecretsKeyringTest, WhatOneRunKeepsTheNextHasAndTheFileNeverHolds) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.start(std::getenv("DBUS_SESSION_BUS_ADDRESS")))
        << "gnome-keyring-daemon did not come up";
    TempFolder folder;
    const auto token = generatedPassword("token-");
    const auto oldSecret = generatedPassword("00aa");
    const auto newSecret = generatedPassword("00bb");
    // As an earlier version left the file.
    {
        std::ofstream file(folder / "preferences.json");
        // Both secrets start out as plain values in the file, under their own keys, for the first
        // run to move.
        file << json::Value{{"corvane.userId", 7},
                            {"corvane.macDeviceId", 3},
                            {"corvane.cachedPeripheralUUID", kPhone},
                            {"corvane.sessionToken", std::string(token.reveal())},
                            {"corvane.cachedSharedSecret", std::string(oldSecret.reveal())}}
                    .dump();
    }
    // Reports both secret values and both key names; the key-name labels contain "key", so the log
    // check below can ignore them.
    const auto secretsIn = [&](const std::string& text) {
        std::vector<std::string> found;
        if (text.find(token.reveal()) != std::string::npos) found.emplace_back("the token");
        if (text.find(oldSecret.reveal()) != std::string::npos)
            found.emplace_back("the old secret");
        if (text.find(newSecret.reveal()) != std::string::npos)
            found.emplace_back("the new secret");
        if (text.find("corvane.sessionToken") != std::string::npos) found.emplace_back("token key");
        if (text.find("corvane.cachedSharedSecret") != std::string::npos)
            found.emplace_back("secret key");
        return found;
    };

    LogCapture log;
    {
        // The first run moves both out and then hears of a new secret.
        DesktopRun first(folder.path());
        first.http.responder = [&](const HttpRequest&) {
            return HttpResult(HttpResponse{
                200, json::Value{{"config",
                                  {{"paired_ble_peripheral_uuid", kPhone},
                                   {"shared_secret", std::string(newSecret.reveal())}}}}
                         .dump()});
        };
        first.config.start();
        // Waits for two log lines about moving a value out of the preferences (token and old
        // secret) and one about storing a value (the new secret from the reply).
        ASSERT_TRUE(runUntil(
            first.loop,
            [&] {
                return linesWith(log, "trasladado de las preferencias al almacén de secretos") ==
                           2 &&
                       linesWith(log, "guardado en el almacén de secretos") == 1;
            },
            10s))
            << "the keyring did not take both secrets";
        // After the move, the file holds neither the values nor their key names.
        EXPECT_EQ(secretsIn(fileText(folder / "preferences.json")), std::vector<std::string>{});
    }
    {
        // The second run has them from the keyring alone; nothing answers.
        DesktopRun second(folder.path());
        // Requests stay unanswered, so anything the second run knows comes from the keyring.
        second.http.hold = true;
        second.config.start();
        ASSERT_TRUE(runUntil(
            second.loop, [&] { return second.target.secrets.size() == 2; }, 10s));
        // The second secret seen is the new one, so the reply's secret replaced the migrated old
        // one in the keyring.
        EXPECT_TRUE(second.target.secrets[1] == std::string(newSecret.reveal()));
        second.config.setPairedMobile(9, {});
        ASSERT_TRUE(runUntil(
            second.loop, [&] { return second.http.heldCount() == 2; }, 10s));
        // The request the pairing call sent carries the token read back from the keyring as
        // caller_token.
        const auto body = json::Value::parse(second.http.requests.back().body);
        EXPECT_TRUE(body.value("caller_token", "") == token.reveal());
        second.http.hold = false;
    }
    EXPECT_EQ(secretsIn(fileText(folder / "preferences.json")), std::vector<std::string>{});
    std::vector<std::string> leaked;
    for (const auto& line : log.lines()) {
        for (const auto& what : secretsIn(line)) {
            // A log line may name a key, but any secret value in it counts as a leak.
            if (what.find("key") == std::string::npos) leaked.push_back(what);
        }
    }
    EXPECT_EQ(leaked, std::vector<std::string>{}) << "a secret in the log";
}

}  // namespace
}  // namespace corvane::testing
