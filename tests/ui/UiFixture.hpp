#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"
#include "lock/CloseProtection.hpp"
#include "lock/PasswordItem.hpp"
#include "platform/sim/SimApplicationShell.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "platform/sim/SimSystemIdentity.hpp"
#include "service/AuthService.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/NoPushTokenSender.hpp"
#include "service/ReferenceService.hpp"
#include "service/ServiceFixture.hpp"
#include "support/Localization.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/VirtualRunLoop.hpp"
#include "ui/ServiceStarter.hpp"

namespace corvane::testing {

// Starts nothing; remembers each request and lets the test answer the
// registration.
class ScriptedServiceStarter final : public ServiceStarter {
  public:
    std::vector<std::string> targetTypes;
    std::vector<std::function<void(bool)>> pending;

    void startServices(const std::string& targetType,
                       std::function<void(bool registered)> registered) override {
        targetTypes.push_back(targetType);
        pending.push_back(std::move(registered));
    }
    // Answers the latest request.
    void answer(bool registered) {
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.back());
        pending.pop_back();
        done(registered);
    }
};

// The desktop's client against the reference service in-process, on
// virtual time: the secret store, the prompts and the application shell
// simulated, the close-protection password in that store guarding the
// protected switches and the quit.
class UiFixture : public ::testing::Test {
  protected:
    static constexpr const char* kBase = "https://service.test/api/v1";
    static constexpr const char* kEmail = "ana@example.com";
    static constexpr const char* kPassword = "correct horse";
    static constexpr const char* kPhone = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";
    static constexpr const char* kSecondPhone = "1E0B7C42-9D3A-4F68-8B21-5A6C7D8E9F01";

    UiFixture() { service.serve(http); }

    void saveInStore(std::string_view itemService, const std::string& password) {
        keychain.items.insert_or_assign(
            SimKeychain::Key{std::string(itemService), kLogin, std::nullopt}, SecretText(password));
    }
    // A request body as JSON (null when it is not JSON).
    static json::Value bodyOf(const HttpRequest& request) {
        return json::Value::parse(request.body, nullptr, false);
    }

    // An account made and logged in through the service, this desktop
    // registered with it.
    void signedUpAndRegistered() {
        auth.registerAccount("Ana", kEmail, kPassword, [](AuthService::Outcome) {});
        loop.runUntilIdle();
        config.registerMac("pro", "Escritorio", "0.1.0", [](bool) {});
        loop.runUntilIdle();
        ASSERT_GT(config.macDeviceId(), 0);
    }
    // The phone registers itself with its status and pairs with this desktop.
    void phonePaired(const nlohmann::json& status) {
        const auto token = service.phoneLogin(kEmail, kPassword);
        service.registerPhone(token, kPhone, config.macDeviceId(), status);
        defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    }
    // A paired phone that has reported everything the detail shows.
    static nlohmann::json fullStatus() {
        return {{"custom_name", "Ana's phone"},
                {"battery_level", 80},
                {"is_charging", true},
                {"app_version", "2.3.1"},
                {"system_version", "18.1"}};
    }
    // Another phone of the account, paired with nothing; its id.
    std::int64_t secondPhone(const nlohmann::json& names) {
        return service.registerPhone(service.phoneLogin(kEmail, kPassword), kSecondPhone,
                                     std::nullopt, names);
    }

    static constexpr const char* kLogin = "ana";

    VirtualRunLoop loop;
    MemoryPreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    NotificationCenter notifications;
    SimHttpTransport http{loop};
    ReferenceService service{loop};
    SimSystemIdentity identity;
    SimPrompts prompts;
    SimKeychain keychain{loop};
    SimApplicationShell shell;
    Localization l10n = Localization::forLanguage("en");
    PasswordItem sessionPassword{keychain, Keychain::sessionPasswordService, kLogin};
    PasswordItem closeProtectionPassword{keychain, Keychain::closeProtectionService, kLogin};
    bool terminationAllowed = false;
    CloseProtection closeProtection{CloseProtection::Collaborators{
        closeProtectionPassword, prompts, l10n, shell, [this] { terminationAllowed = true; }}};
    RecordingTarget target;
    NoPushTokenSender noPushToken;
    RecordingRemoteRequests remoteRequests{loop};
    ServiceClient client{http, ServiceEndpoint(kBase)};
    MacDeviceConfigService config{MacDeviceConfigService::Collaborators{
        client, defaults, notifications, loop, identity, prompts, l10n, closeProtection.gate(),
        target, noPushToken, remoteRequests, keychain, kLogin}};
    AuthService auth{client, defaults, l10n, config};
    ScriptedServiceStarter starter;
};

}  // namespace corvane::testing
