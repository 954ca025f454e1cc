// The desktop's secrets (the phone's shared secret, the session token) in
// the secret store rather than the preferences, on virtual time and the
// simulated store. Secrets are generated per run and compared, never
// printed.
#include <gtest/gtest.h>

#include "service/KeychainCachedSecret.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/GeneratedPassword.hpp"
#include "testing/LogCapture.hpp"

namespace corvane::testing {
namespace {

constexpr const char* kPhone = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";

bool mentions(const std::vector<std::string>& lines, const SecretText& secret) {
    for (const auto& line : lines) {
        if (line.find(secret.reveal()) != std::string::npos) return true;
    }
    return false;
}

// Whether any saved value of the suite holds `secret`, under any key.
bool holds(const PreferencesStorage::Values& values, const SecretText& secret) {
    for (const auto& [key, value] : values) {
        const auto* text = std::get_if<std::string>(&value);
        if (text && text->find(secret.reveal()) != std::string::npos) return true;
    }
    return false;
}

// --- through the device record ---------------------------------------------

// A later run of the application on the same preferences and secret store.
struct NextRun : ServiceCollaborators {
    NextRun(MemoryPreferencesStorage& storage, SimKeychain& keychain, ServiceClient& client,
            VirtualRunLoop& loop)
        : defaults(storage, "preferences"),
          config(wiredTo(client, defaults, loop, keychain, "alba")) {}

    Preferences defaults;
    MacDeviceConfigService config;
};

class DesktopSecretsTest : public ServiceFixture {
  protected:
    DesktopSecretsTest() { answer(R"({"status":"success"})"); }

    // A registered desktop whose phone is known, with both secrets where
    // an earlier version kept them.
    void leftInPreferences() {
        defaults.set(MacDeviceConfigService::userIdKey, 7);
        defaults.set(MacDeviceConfigService::macDeviceIdKey, 3);
        defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
        defaults.set(MacDeviceConfigService::legacySessionTokenKey, std::string(token.reveal()));
        defaults.set(MacDeviceConfigService::legacySharedSecretKey, std::string(secret.reveal()));
    }

    // The token a write that must prove the desktop carried.
    std::string callerToken(MacDeviceConfigService& service) {
        const auto before = http.requests.size();
        service.setPairedMobile(9, {});
        loop.runUntilIdle();
        if (http.requests.size() == before) return "(no request)";
        return bodyOf(http.requests[before]).value("caller_token", "(none)");
    }

    PreferencesStorage::Values onDisk() const { return storage.saved("preferences"); }
    bool secretsOnDisk() const { return holds(onDisk(), token) || holds(onDisk(), secret); }

    const SecretText token = generatedPassword("token-");
    const SecretText secret = generatedPassword("00ff");
    LogCapture log;
};

struct StoreRow {
    const char* name;
    bool available;
    bool locked;
    // Whether the store took the secrets.
    bool kept;
};

class MovingOutOfThePreferences : public DesktopSecretsTest,
                                  public ::testing::WithParamInterface<StoreRow> {};

// Whatever the store does, the preferences lose the secrets and this run
// goes on with them; only a store that took them gives them to the next run.
TEST_P(MovingOutOfThePreferences, LeavesTheFileAndKeepsThisRunWorking) {
    const auto& row = GetParam();
    leftInPreferences();
    keychain.available = row.available;
    keychain.locked = row.locked;

    config.start();
    loop.runUntilIdle();
    EXPECT_FALSE(onDisk().contains(std::string(MacDeviceConfigService::legacySessionTokenKey)));
    EXPECT_FALSE(onDisk().contains(std::string(MacDeviceConfigService::legacySharedSecretKey)));
    EXPECT_FALSE(secretsOnDisk());
    ASSERT_FALSE(target.secrets.empty());
    EXPECT_TRUE(target.secrets.back() == std::string(secret.reveal()))
        << "this run's central checks the phone";
    EXPECT_TRUE(callerToken(config) == token.reveal()) << "this run's writes prove the desktop";
    EXPECT_EQ(stored(tokenKey()).has_value(), row.kept);
    EXPECT_EQ(stored(secretKey()).has_value(), row.kept);
    EXPECT_TRUE(stored(secretKey()).value_or(std::string(secret.reveal())) == secret.reveal());
    EXPECT_EQ(log.contains("se conserva solo en memoria"), !row.kept);
    EXPECT_FALSE(mentions(log.lines(), token) || mentions(log.lines(), secret));

    // The next run, the store as it was: without it there is no secret, so
    // the phone cannot be verified (the safe side) and no token is sent.
    NextRun next(storage, keychain, client, loop);
    next.config.start();
    loop.runUntilIdle();
    ASSERT_FALSE(next.target.secrets.empty());
    EXPECT_EQ(next.target.secrets.back().has_value(), row.kept);
    EXPECT_EQ(callerToken(next.config), row.kept ? std::string(token.reveal()) : std::string());
    EXPECT_FALSE(secretsOnDisk());
}

INSTANTIATE_TEST_SUITE_P(Store, MovingOutOfThePreferences,
                         ::testing::Values(StoreRow{"reachable", true, false, true},
                                           StoreRow{"absent", false, false, false},
                                           StoreRow{"locked", true, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// The launch moves them out before anybody logs in.
TEST_F(DesktopSecretsTest, ALaunchWithoutAUserMovesThemOutToo) {
    leftInPreferences();
    defaults.remove(MacDeviceConfigService::userIdKey);
    config.loadSecrets();
    loop.runUntilIdle();
    EXPECT_FALSE(secretsOnDisk());
    EXPECT_TRUE(stored(tokenKey()) == token.reveal());
    EXPECT_TRUE(stored(secretKey()) == secret.reveal());
}

TEST_F(DesktopSecretsTest, ALegacyValueOfTheWrongTypeIsRemoved) {
    registered();
    defaults.set(MacDeviceConfigService::legacySharedSecretKey, 42);
    keychain.items[secretKey()] = secret;
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    config.start();
    loop.runUntilIdle();
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::legacySharedSecretKey));
    EXPECT_TRUE(target.secrets.back() == std::string(secret.reveal())) << "the store's is used";
}

// The poll goes out at once; the central gets the secret when the store
// answers, and a write waits for the token rather than sending none.
TEST_F(DesktopSecretsTest, NothingGoesOutWithoutTheTokenWhileTheStoreIsAsked) {
    registered();
    keychain.items[tokenKey()] = token;
    keychain.items[secretKey()] = secret;
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    http.hold = true;
    config.start();
    config.setPairedMobile(9, {});
    EXPECT_EQ(urls(), std::vector<std::string>{url("devices/get_config.php?mac_device_id=3")});
    EXPECT_EQ(target.secrets, (std::vector<std::optional<std::string>>{std::nullopt}));

    loop.runUntilIdle();
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_TRUE(bodyOf(http.requests[1]).value("caller_token", "") == token.reveal());
    ASSERT_EQ(target.secrets.size(), 2u);
    EXPECT_TRUE(target.secrets[1] == std::string(secret.reveal()));
}

// A reply's secret and a registration's token replace the old ones in
// memory at once and in the store after; a reply without either keeps them.
TEST_F(DesktopSecretsTest, NewValuesFromTheServiceReplaceTheOldOnes) {
    registered();
    keychain.items[secretKey()] = secret;
    config.start();
    loop.runUntilIdle();

    const auto newer = generatedPassword("00aa");
    answer(json::Value{{"config",
                        {{"paired_ble_peripheral_uuid", kPhone},
                         {"shared_secret", std::string(newer.reveal())}}}});
    config.fetchConfig();
    loop.runUntilIdle();
    EXPECT_TRUE(target.secrets.back() == std::string(newer.reveal()));
    EXPECT_TRUE(stored(secretKey()) == newer.reveal());

    answer(json::Value{{"config", {{"paired_ble_peripheral_uuid", kPhone}}}});
    config.fetchConfig();
    loop.runUntilIdle();
    EXPECT_TRUE(stored(secretKey()) == newer.reveal()) << "a reply without a secret keeps it";

    const auto newToken = generatedPassword("token-");
    answer(json::Value{{"mac_device_id", 3}, {"session_token", std::string(newToken.reveal())}});
    config.registerMac("pro", "Desk", "1.0", {});
    loop.runUntilIdle();
    EXPECT_TRUE(stored(tokenKey()) == newToken.reveal());
    answer(R"({"status":"success"})");
    EXPECT_TRUE(callerToken(config) == newToken.reveal());
    EXPECT_FALSE(mentions(log.lines(), newer) || mentions(log.lines(), newToken));
    EXPECT_FALSE(holds(onDisk(), newer) || holds(onDisk(), newToken));
}

// A logout keeps the device record, and with it both secrets: the next
// login uses them without asking the store again.
TEST_F(DesktopSecretsTest, ALogoutKeepsThemForTheNextLogin) {
    registered();
    keychain.items[tokenKey()] = token;
    keychain.items[secretKey()] = secret;
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    config.start();
    loop.runUntilIdle();
    auth.logout();
    const int calls = keychain.calls;
    target.secrets.clear();

    defaults.set(MacDeviceConfigService::userIdKey, 7);
    config.start();
    EXPECT_EQ(target.secrets,
              (std::vector<std::optional<std::string>>{std::string(secret.reveal())}));
    loop.runUntilIdle();
    EXPECT_EQ(keychain.calls, calls);
    EXPECT_TRUE(stored(tokenKey()) == token.reveal());
    EXPECT_TRUE(stored(secretKey()) == secret.reveal());
    EXPECT_TRUE(callerToken(config) == token.reveal());
}

// --- the piece on its own ---------------------------------------------------

class SecretAloneTest : public ::testing::Test {
  protected:
    std::optional<std::string> inStore() const {
        const auto it = keychain.items.find(
            {std::string(Keychain::sharedSecretService), "alba", std::string("3")});
        if (it == keychain.items.end()) return std::nullopt;
        return std::string(it->second.reveal());
    }
    void putInStore(const SecretText& value) {
        keychain.items[{std::string(Keychain::sharedSecretService), "alba", std::string("3")}] =
            value;
    }
    static bool is(const KeychainCachedSecret::Value& value, const SecretText& expected) {
        return value && *value == expected;
    }

    VirtualRunLoop loop;
    SimKeychain keychain{loop};
    MemoryPreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    KeychainCachedSecret secret{keychain, defaults, "alba", ProximityConfiguration::sharedSecret};
    int arrivals = 0;
    Connection arrived = secret.arrivedFromStore.connect([this] { ++arrivals; });
    LogCapture log;
};

// Readers before the answer see "not yet" and get the value once it is
// there; a value set meanwhile wins over the older one the load brings.
TEST_F(SecretAloneTest, AValueSetWhileTheLoadIsPendingWins) {
    const auto old = generatedPassword();
    const auto newer = generatedPassword();
    putInStore(old);
    std::vector<bool> readsOfNewer;
    secret.read(3, [&](const auto& value) { readsOfNewer.push_back(is(value, newer)); });
    EXPECT_FALSE(secret.isLoaded());
    EXPECT_TRUE(readsOfNewer.empty());

    secret.set(3, newer);
    EXPECT_EQ(readsOfNewer, std::vector<bool>{true});
    loop.runUntilIdle();
    EXPECT_TRUE(is(secret.current(), newer));
    EXPECT_TRUE(inStore() == newer.reveal());
    EXPECT_EQ(arrivals, 0) << "an answer a set overtook is dropped";
}

TEST_F(SecretAloneTest, AFailingSaveKeepsTheValueInMemory) {
    const auto value = generatedPassword();
    keychain.failNextCall = true;
    secret.set(3, value);
    loop.runUntilIdle();
    EXPECT_TRUE(is(secret.current(), value));
    EXPECT_FALSE(inStore());
    EXPECT_TRUE(log.contains("se conserva solo en memoria"));
    EXPECT_FALSE(mentions(log.lines(), value));

    secret.set(3, value);
    loop.runUntilIdle();
    EXPECT_FALSE(inStore()) << "the same value again is no news";
}

// A store that answered none is asked again at the next load: it may have
// come up since (a keyring unlocked after the launch).
TEST_F(SecretAloneTest, NoneIsAskedForAgainButAValueIsNot) {
    const auto value = generatedPassword();
    putInStore(value);
    keychain.locked = true;
    secret.load(3);
    loop.runUntilIdle();
    EXPECT_TRUE(secret.isLoaded());
    EXPECT_FALSE(secret.current());

    keychain.locked = false;
    secret.load(3);
    loop.runUntilIdle();
    EXPECT_TRUE(is(secret.current(), value));
    EXPECT_EQ(arrivals, 1) << "only an answer with a value is news";
    const int calls = keychain.calls;
    secret.load(3);
    loop.runUntilIdle();
    EXPECT_EQ(keychain.calls, calls);
}

// A desktop not registered yet has no item to ask for.
TEST_F(SecretAloneTest, ARecordWithoutAnIdHasNone) {
    putInStore(generatedPassword());
    std::vector<bool> reads;
    secret.read(0, [&](const auto& value) { reads.push_back(value.has_value()); });
    EXPECT_EQ(reads, std::vector<bool>{false});
    EXPECT_EQ(keychain.calls, 0);
}

}  // namespace
}  // namespace corvane::testing
