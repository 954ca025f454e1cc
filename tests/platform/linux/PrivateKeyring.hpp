#pragma once

#include <sys/types.h>

#include <string>

#include "testing/TempFolder.hpp"

namespace corvane::testing {

// A gnome-keyring-daemon of the test's own on a given private bus, with its
// keyrings in a temporary folder, so the user's real keyring is never seen.
// Its login collection is created and unlocked with a password the test
// makes up.
class PrivateKeyring {
  public:
    PrivateKeyring() = default;
    ~PrivateKeyring() { stop(); }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Starts the daemon and waits (bounded) until it serves the Secret
    // Service on `busAddress` with a default collection; false if it did not.
    bool start(const std::string& busAddress);
    // Locks the default collection, as a user's "lock keyring" does.
    bool lockDefaultCollection();
    void stop();

  private:
    std::string busAddress_;
    TempFolder home_;
    pid_t pid_ = -1;
};

}  // namespace corvane::testing
