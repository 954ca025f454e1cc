#pragma once

#include "lock/AutoLockController.hpp"
#include "service/RemoteRequestTarget.hpp"

namespace corvane {

// The owner's remote requests as the auto-lock controller carries them out:
// a remote lock is the lock-now of the menu, with its rules.
class RemoteLockTarget final : public RemoteRequestTarget {
  public:
    explicit RemoteLockTarget(AutoLockController& autoLock) : autoLock_(autoLock) {}

    void lockNow() override { autoLock_.lockNow(); }
    // Until the auto-unlock controller carries it out.
    void unlockNow(std::optional<std::string>, bool, UnlockResult done) override {
        done(false, "no_saved_password");
    }

  private:
    AutoLockController& autoLock_;
};

}  // namespace corvane
