#pragma once

#include "service/CloseProtectionPasswordSource.hpp"

namespace corvane {

// Close protection switched off: what a build without a secret store has.
// Protected changes are then refused, never waved through.
class NoCloseProtectionPassword final : public CloseProtectionPasswordSource {
public:
    std::optional<std::string> loadCloseProtectionPassword() const override { return std::nullopt; }
};

}  // namespace corvane
