#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "platform/sim/SimSystemIdentity.hpp"
#include "service/AuthService.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/CloseProtectionPasswordSource.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/NoPushTokenSender.hpp"
#include "service/ProximityTarget.hpp"
#include "service/RemoteRequestTarget.hpp"
#include "support/Localization.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane::testing {

// Records what the configuration sync asks of the Bluetooth central.
class RecordingTarget final : public ProximityTarget {
public:
    struct Configuration {
        std::optional<std::string> uuid;
        double lock = 0;
        double unlock = 0;
        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    std::vector<std::optional<std::string>> secrets;  // every setSharedSecret
    std::vector<Configuration> configurations;       // every configureTarget
    std::vector<std::pair<double, double>> thresholds;  // every setThresholds
    int scanStops = 0;
    int scanResumes = 0;

    void setSharedSecret(std::optional<std::string> secretHex) override {
        secrets.push_back(std::move(secretHex));
    }
    void configureTarget(std::optional<std::string> uuid, double lock, double unlock) override {
        configurations.push_back({std::move(uuid), lock, unlock});
    }
    void setThresholds(double lock, double unlock) override { thresholds.emplace_back(lock, unlock); }
    void stopScanning() override { ++scanStops; }
    void resumeScanning() override { ++scanResumes; }
};

// Records the remote requests carried out; `onLock` looks at the world at
// the moment a lock is asked for.
class RecordingRemoteRequests final : public RemoteRequestTarget {
  public:
    int locks = 0;
    std::function<void()> onLock;
    void lockNow() override {
        ++locks;
        if (onLock) onLock();
    }
    void unlockNow(std::optional<std::string>, bool, UnlockResult done) override {
        done(false, "not_locked");
    }
};

class FixedCloseProtection final : public CloseProtectionPasswordSource {
public:
    std::optional<std::string> password;
    std::optional<std::string> loadCloseProtectionPassword() const override { return password; }
};

// What the device-record service needs besides its network, preferences,
// loop and secret store, each one recorded or scripted.
struct ServiceCollaborators {
    MacDeviceConfigService::Collaborators wiredTo(ServiceClient& client, Preferences& defaults,
                                                  RunLoop& loop, Keychain& keychain,
                                                  std::string loginName) {
        return {client,
                defaults,
                notifications,
                loop,
                identity,
                prompts,
                l10n,
                gate,
                target,
                noPushToken,
                remoteRequests,
                keychain,
                std::move(loginName)};
    }

    NotificationCenter notifications;
    SimSystemIdentity identity;
    SimPrompts prompts;
    Localization l10n = Localization::forLanguage("en");
    FixedCloseProtection closeProtection;
    CloseProtectionGate gate{closeProtection, prompts, l10n};
    RecordingTarget target;
    NoPushTokenSender noPushToken;
    RecordingRemoteRequests remoteRequests;
};

// Everything a service of the client needs, on virtual time and a simulated
// network whose answers each test scripts.
class ServiceFixture : public ::testing::Test, protected ServiceCollaborators {
  protected:
    static constexpr const char* kBase = "https://service.test/api/v1";
    static constexpr const char* kLogin = "alba";

    // Every request gets this reply.
    void answer(std::string body, int status = 200) {
        http.responder = [body = std::move(body), status](const HttpRequest&) {
            return HttpResult(HttpResponse{status, body});
        };
    }
    void answer(const char* body, int status = 200) { answer(std::string(body), status); }
    void answer(const json::Value& body, int status = 200) { answer(body.dump(), status); }
    void fail(HttpError::Kind kind) {
        http.responder = [kind](const HttpRequest&) { return HttpResult(HttpError{kind, "scripted"}); };
    }

    // The body of a request as JSON (null when it is not JSON).
    static json::Value bodyOf(const HttpRequest& request) {
        return json::Value::parse(request.body, nullptr, false);
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& r : http.requests) out.push_back(r.url);
        return out;
    }
    std::string url(const std::string& path) const { return std::string(kBase) + "/" + path; }

    void registered(std::int64_t userId = 7, std::int64_t macId = 3) {
        defaults.set(MacDeviceConfigService::userIdKey, userId);
        defaults.set(MacDeviceConfigService::macDeviceIdKey, macId);
        keychain.items[tokenKey(macId)] = SecretText("token-" + std::to_string(macId));
    }

    // Where the secret store keeps the desktop's secrets, under the login
    // name the fixture gives.
    static SimKeychain::Key tokenKey(std::int64_t macId = 3) {
        return {std::string(Keychain::sessionTokenService), kLogin, std::to_string(macId)};
    }
    static SimKeychain::Key secretKey(std::int64_t macId = 3) {
        return {std::string(Keychain::sharedSecretService), kLogin, std::to_string(macId)};
    }
    // The text the store holds under `key`, if any.
    std::optional<std::string> stored(const SimKeychain::Key& key) const {
        const auto it = keychain.items.find(key);
        if (it == keychain.items.end()) return std::nullopt;
        return std::string(it->second.reveal());
    }

    VirtualRunLoop loop;
    MemoryPreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    SimHttpTransport http{loop};
    SimKeychain keychain{loop};
    ServiceClient client{http, ServiceEndpoint(kBase)};
    // A test that needs reply consumers or a push-token sender builds its own.
    MacDeviceConfigService config{wiredTo(client, defaults, loop, keychain, kLogin)};
    AuthService auth{client, defaults, l10n, config};
};

}  // namespace corvane::testing
