#pragma once

#include <functional>
#include <optional>

#include "support/L10nKey.hpp"
#include "support/SecretText.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class CloseProtectionPasswordSource;
class Localization;
class Prompts;

// The close-protection password as a second factor: asks for it (or takes
// the text a remote request brought) and compares it exactly with the
// stored one. Everything the owner may protect goes through this one
// check. The stored password is read anew each time; nothing is
// remembered between two checks. Main thread.
class CloseProtectionGate {
  public:
    enum class Verdict {
        noPassword,  // close protection is off: nothing was asked
        cancelled,   // the user left the prompt without confirming
        wrong,       // a text was given and it is not the password
        confirmed,
    };
    using VerdictAnswer = std::function<void(Verdict)>;

    CloseProtectionGate(CloseProtectionPasswordSource& source, Prompts& prompts,
                        const Localization& localization)
        : source_(source), prompts_(prompts), localization_(localization) {}
    CloseProtectionGate(const CloseProtectionGate&) = delete;
    CloseProtectionGate& operator=(const CloseProtectionGate&) = delete;

    // True only when a password is set and the user typed it. Without a
    // password nothing is asked and the change is refused; a wrong one is
    // told to the user once, with no retry. Answered on a later turn of the
    // loop; never once the gate is gone.
    void confirm(L10nKey title, L10nKey body, std::function<void(bool confirmed)> done);
    // The same prompt, telling why it ended: quitting goes ahead when no
    // password is set, where every other change is refused.
    void ask(L10nKey title, L10nKey body, VerdictAnswer done);
    // Compares a text that came without a prompt (the confirmation of a
    // remote request); none given is a wrong one. Nothing is shown.
    void check(std::optional<SecretText> given, VerdictAnswer done);

  private:
    CloseProtectionPasswordSource& source_;
    Prompts& prompts_;
    const Localization& localization_;
    WeakGuard guard_;
};

}  // namespace corvane
