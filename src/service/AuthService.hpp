#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/ServiceClient.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class Localization;
class MacDeviceConfigService;
class Preferences;

// The account side of the client: log in, create an account, redeem a
// pairing code, log out. Being logged in means only that "corvane.userId"
// holds a value above 0; nothing else of the account is kept, least of all
// the password.
//
// Main thread only. Each completion runs once, on the main run loop, with
// exactly one of the two texts: the display name on success, or the message
// to show. When the base URL is unusable nothing is sent and no completion
// runs.
class AuthService {
public:
    struct Outcome {
        std::optional<std::string> displayName;
        std::optional<std::string> errorMessage;
    };
    using Completion = std::function<void(Outcome)>;

    AuthService(ServiceClient& client, Preferences& defaults, const Localization& localization,
                MacDeviceConfigService& configService);
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    const std::string& baseURL() const { return client_.baseURL(); }

    void login(const std::string& email, const std::string& password, Completion completion);
    // "register" in the service's terms; the name is a keyword here. On
    // success the account is logged in at once and that login's outcome is
    // this call's outcome.
    void registerAccount(const std::string& name, const std::string& email,
                         const std::string& password, Completion completion);
    void redeemPairingCode(const std::string& code, Completion completion);
    // Sends nothing: forgets the user id, stops the configuration poll and
    // the Bluetooth scan. The device id, its token and the caches stay, so
    // the next login continues with the same device record.
    void logout();

private:
    // The text for a reply that never came or was not a JSON object.
    std::string failureMessage(const ServiceError& error) const;
    std::optional<Outcome> loggedIn(const json::Value& reply,
                                    const std::optional<std::string>& fallbackName);

    ServiceClient& client_;
    Preferences& defaults_;
    const Localization& localization_;
    MacDeviceConfigService& configService_;
    WeakGuard guard_;
};

}  // namespace corvane
