#pragma once

#include <functional>
#include <optional>

#include "support/SecretText.hpp"

namespace corvane {

// Reads the close-protection password, the second factor that guards
// quitting, switching supervision off, protected threshold changes and
// remote requests that demand a confirmation. Close protection is on
// exactly when a password is returned.
class CloseProtectionPasswordSource {
  public:
    // None when no password is set or it cannot be read: a store that fails
    // leaves close protection off rather than locking the owner out.
    using Answer = std::function<void(std::optional<SecretText> password)>;

    virtual ~CloseProtectionPasswordSource() = default;
    // Answered later on the main loop, never inside the call.
    virtual void loadCloseProtectionPassword(Answer answer) = 0;
};

}  // namespace corvane
