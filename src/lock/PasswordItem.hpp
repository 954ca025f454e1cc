#pragma once

#include <string>
#include <string_view>

#include "platform/Keychain.hpp"

namespace corvane {

// One of the owner's passwords in the secret store: a fixed service under
// the login name, at most one item of it per user. Loading never falls back
// to anything but the store: whatever goes wrong reads as no password.
// Main thread.
class PasswordItem {
  public:
    PasswordItem(Keychain& keychain, std::string_view service, std::string loginName)
        : keychain_(keychain), item_{std::string(service), std::move(loginName)} {}

    // None when there is no such item or it cannot be read.
    void load(Keychain::LoadAnswer answer) { keychain_.load(item_, std::move(answer)); }
    // Replaces the item; the empty text is a password like any other.
    void save(SecretText password, Keychain::Completion completion) {
        keychain_.save(item_, std::move(password), std::move(completion));
    }
    // True also when there was nothing to remove.
    void remove(Keychain::Completion completion) { keychain_.remove(item_, std::move(completion)); }

  private:
    Keychain& keychain_;
    Keychain::Item item_;
};

}  // namespace corvane
