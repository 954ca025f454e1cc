/*
 * Checks the close-protection password: each call loads the stored password through the source,
 * then prompts the user or compares a given text, and answers with a Verdict.
 */
#include "service/CloseProtectionGate.hpp"

#include "platform/Prompts.hpp"
#include "service/CloseProtectionPasswordSource.hpp"
#include "support/Localization.hpp"

namespace corvane {

void CloseProtectionGate::confirm(L10nKey title, L10nKey body,
                                  std::function<void(bool confirmed)> done) {
    // noPassword, cancelled and wrong all collapse to false.
    ask(std::move(title), std::move(body),
        [done = std::move(done)](Verdict verdict) { done(verdict == Verdict::confirmed); });
}

void CloseProtectionGate::ask(L10nKey title, L10nKey body, VerdictAnswer done) {
    source_.loadCloseProtectionPassword(
        guard_([this, title = std::move(title), body = std::move(body),
                done = std::move(done)](std::optional<SecretText> stored) {
            // Without a stored password the check ends before any prompt is shown.
            if (!stored) return done(Verdict::noPassword);
            // The prompt returns the typed text directly, inside the load callback, so the
            // comparison follows at once.
            const auto typed = prompts_.askPassword(
                Prompts::Alert{localization_.text(title), localization_.text(body),
                               localization_.text(L10nKey("closeprotection.prompt.confirm")),
                               localization_.text(L10nKey("closeprotection.prompt.cancel"))});
            if (!typed) return done(Verdict::cancelled);
            if (!(*typed == *stored)) {
                prompts_.showMessage(localization_.text(L10nKey("closeprotection.prompt.wrong")));
                return done(Verdict::wrong);
            }
            done(Verdict::confirmed);
        }));
}

void CloseProtectionGate::check(std::optional<SecretText> given, VerdictAnswer done) {
    source_.loadCloseProtectionPassword(guard_(
        [given = std::move(given), done = std::move(done)](std::optional<SecretText> stored) {
            if (!stored) return done(Verdict::noPassword);
            // An absent text reads as wrong; cancelled only comes from a prompt the user left.
            done(given && *given == *stored ? Verdict::confirmed : Verdict::wrong);
        }));
}

}  // namespace corvane
