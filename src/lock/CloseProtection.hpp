#pragma once

#include <functional>

#include "lock/PasswordItem.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/CloseProtectionPasswordSource.hpp"

namespace corvane {

class ApplicationShell;
class Localization;
class Prompts;

// The close-protection password: once the owner has set one, the
// application quits only after it is typed, so whoever sits at an unlocked
// desk cannot simply switch the protection off. The same password is the
// second factor of every other protected change (through gate()).
//
// Close protection is on exactly when the secret store holds the item;
// nothing else records it. A store that cannot be read counts as no
// password, which leaves a damaged store quittable. Main thread.
class CloseProtection final : public CloseProtectionPasswordSource {
  public:
    struct Collaborators {
        PasswordItem& item;
        Prompts& prompts;
        const Localization& localization;
        ApplicationShell& shell;
        // Lets the next termination request through; consumed by it.
        std::function<void()> allowNextTermination;
    };

    explicit CloseProtection(Collaborators collaborators)
        : c_(std::move(collaborators)), gate_(*this, c_.prompts, c_.localization) {}
    CloseProtection(const CloseProtection&) = delete;
    CloseProtection& operator=(const CloseProtection&) = delete;

    void loadCloseProtectionPassword(Answer answer) override { c_.item.load(std::move(answer)); }
    // The empty text is a password like any other: it switches protection
    // on. False when the store refused it; protection is then as before.
    void saveCloseProtectionPassword(SecretText password, std::function<void(bool saved)> done);
    // True also when there was nothing to remove.
    void deleteCloseProtectionPassword(std::function<void(bool removed)> done);

    // The quit action of the tray. Without a password it quits at once;
    // otherwise it asks, and only the right password quits. A cancel or a
    // wrong password keeps the application running (a wrong one is told,
    // with no count of attempts and no delay).
    void requestQuit();

    CloseProtectionGate& gate() { return gate_; }

  private:
    Collaborators c_;
    CloseProtectionGate gate_;
};

}  // namespace corvane
