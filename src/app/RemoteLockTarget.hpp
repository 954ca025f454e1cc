#pragma once

#include <cstring>
#include <utility>

#include "lock/AutoLockController.hpp"
#include "lock/AutoUnlockController.hpp"
#include "service/RemoteRequestTarget.hpp"
#include "support/SecretText.hpp"

namespace corvane {

// The owner's remote requests as the lock controllers carry them out: a
// remote lock is the lock-now of the menu, with its rules; a remote unlock
// is the auto-unlock controller's, without the phone check.
class RemoteLockTarget final : public RemoteRequestTarget {
  public:
    RemoteLockTarget(AutoLockController& autoLock, AutoUnlockController& autoUnlock)
        : autoLock_(autoLock), autoUnlock_(autoUnlock) {}

    void lockNow() override { autoLock_.lockNow(); }

    void unlockNow(std::optional<std::string> confirmation, bool requireConfirmation,
                   UnlockResult done) override {
        autoUnlock_.performRemoteUnlock(asSecret(std::move(confirmation)), requireConfirmation,
                                        std::move(done));
    }

  private:
    // The confirmation is a password: from here on it lives only as a
    // secret, and the plain copy is wiped before it is freed.
    static std::optional<SecretText> asSecret(std::optional<std::string> text) {
        if (!text) return std::nullopt;
        SecretText secret(*text);
        ::explicit_bzero(text->data(), text->size());
        return secret;
    }

    AutoLockController& autoLock_;
    AutoUnlockController& autoUnlock_;
};

}  // namespace corvane
