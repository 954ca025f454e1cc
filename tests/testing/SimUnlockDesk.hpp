#pragma once

#include <string>
#include <string_view>

#include "lock/PasswordItem.hpp"
#include "lock/ScreenUnlocker.hpp"
#include "platform/sim/SimKeyboardInjector.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimScreenSession.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane::testing {

// What an unlock meets, simulated on virtual time: the lock screen, a
// keyboard, the secret store and the unlocker over them.
struct SimUnlockDesk {
    static constexpr const char* kLogin = "ana";

    // Puts `password` in the store as the user's item of `service`.
    void keep(std::string_view service, const std::string& password) {
        keychain.items[{std::string(service), kLogin}] = SecretText(password);
    }

    VirtualRunLoop loop;
    SimScreenSession screen{loop};
    SimKeyboardInjector keyboard{loop};
    SimKeychain keychain{loop};
    PasswordItem sessionPassword{keychain, Keychain::sessionPasswordService, kLogin};
    ScreenUnlocker unlocker{loop, screen, keyboard, sessionPassword};
};

}  // namespace corvane::testing
