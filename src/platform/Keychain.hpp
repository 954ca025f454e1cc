#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/SecretText.hpp"

namespace corvane {

// Generic passwords kept by the desktop's secret store, one per service,
// account and scope. The store may block (a D-Bus round trip, a keyring on a slow
// disk), so every call is answered later on the main run loop, never inside
// the call, and calls are served in the order they were made: a load made
// after a save sees what was saved. An answer due to a keychain that has
// been destroyed never runs.
//
// Failures are not told apart for the caller: whatever goes wrong (no
// store, a locked store, an error) a load answers none and a save or a
// removal answers false; the backend logs what it was, without the secret.
class Keychain {
  public:
    struct Item {
        std::string service;
        // The user's login name: one item per service and user.
        std::string account;
        // Tells apart items of one service and user kept for different
        // things, such as each desktop record's own secret. Kept as an
        // attribute of its own, so an item is found only under the same
        // scope, and an item without one only without one.
        std::optional<std::string> scope = std::nullopt;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // The saved session password, typed on the lock screen.
    static constexpr std::string_view sessionPasswordService =
        "com.brindlewave.corvane.sessionpassword";
    // The close-protection password, also asked for before a remote unlock.
    static constexpr std::string_view closeProtectionService =
        "com.brindlewave.corvane.closeprotection";
    // The shared secret of the phone paired with this desktop, scoped by
    // the desktop's id on the service.
    static constexpr std::string_view sharedSecretService = "com.brindlewave.corvane.sharedsecret";
    // The token that proves this desktop to the service, scoped likewise.
    static constexpr std::string_view sessionTokenService = "com.brindlewave.corvane.sessiontoken";

    // None when there is no such item or it cannot be read.
    using LoadAnswer = std::function<void(std::optional<SecretText> password)>;
    using Completion = std::function<void(bool succeeded)>;

    virtual ~Keychain() = default;

    virtual void load(const Item& item, LoadAnswer answer) = 0;
    // Replaces any item of the same service, account and scope; the empty text is
    // stored like any other password.
    virtual void save(const Item& item, SecretText password, Completion completion) = 0;
    // Removing an item that is not there succeeds: afterwards there is none,
    // which is what the caller asked for.
    virtual void remove(const Item& item, Completion completion) = 0;
};

}  // namespace corvane
