#pragma once

#include <optional>
#include <string>

namespace corvane {

// Reads the close-protection password, the second factor that guards
// switching supervision off and protected threshold changes. Close
// protection is on exactly when a password is returned.
class CloseProtectionPasswordSource {
public:
    virtual ~CloseProtectionPasswordSource() = default;
    virtual std::optional<std::string> loadCloseProtectionPassword() const = 0;
};

}  // namespace corvane
