#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// What carries out the requests the owner makes from the phone through the
// service. The configuration poll recognises each request once and calls in
// here on the main loop, in the order lock, capture, unlock, supervision.
//
// Capture joins here with the feature that carries it out; until then its
// requests are recognised and remembered, so that a request made before
// the feature existed never runs once it does.
class RemoteRequestTarget {
  public:
    // Whether the unlock was carried out, and when not, the reason code the
    // service is told ("not_locked", "no_saved_password", ...).
    using UnlockResult = std::function<void(bool success, std::optional<std::string> reason)>;

    virtual ~RemoteRequestTarget() = default;
    // Lock the screen now, under the same rules as a lock on walk-away.
    virtual void lockNow() = 0;
    // Unlock the screen without asking the phone for its code. When the
    // account requires it, `confirmation` must be the close-protection
    // password. The result arrives on the main loop, exactly once.
    virtual void unlockNow(std::optional<std::string> confirmation, bool requireConfirmation,
                           UnlockResult done) = 0;
};

}  // namespace corvane
