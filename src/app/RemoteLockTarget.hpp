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

  private:
    AutoLockController& autoLock_;
};

}  // namespace corvane
