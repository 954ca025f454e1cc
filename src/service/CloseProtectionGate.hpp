#pragma once

#include "support/L10nKey.hpp"

namespace corvane {

class CloseProtectionPasswordSource;
class Localization;
class Prompts;

// The close-protection password as a second factor: asks for it and
// compares it with the stored one. Everything the owner may protect
// (switching supervision off, threshold changes, quitting, confirming a
// remote unlock) goes through this one check. Main thread.
class CloseProtectionGate {
  public:
    CloseProtectionGate(const CloseProtectionPasswordSource& source, Prompts& prompts,
                        const Localization& localization)
        : source_(source), prompts_(prompts), localization_(localization) {}

    // True only when a password is set and the user typed it. Without a
    // password nothing is asked and the change is refused; a wrong one is
    // told to the user.
    bool confirm(L10nKey title, L10nKey body);

  private:
    const CloseProtectionPasswordSource& source_;
    Prompts& prompts_;
    const Localization& localization_;
};

}  // namespace corvane
