#include "service/CloseProtectionGate.hpp"

#include "platform/Prompts.hpp"
#include "service/CloseProtectionPasswordSource.hpp"
#include "support/Localization.hpp"

namespace corvane {

bool CloseProtectionGate::confirm(L10nKey title, L10nKey body) {
    const auto stored = source_.loadCloseProtectionPassword();
    if (!stored) return false;
    const auto typed = prompts_.askPassword(
        Prompts::Alert{localization_.text(title), localization_.text(body),
                       localization_.text(L10nKey("closeprotection.prompt.confirm")),
                       localization_.text(L10nKey("closeprotection.prompt.cancel"))});
    if (!typed) return false;
    if (*typed != *stored) {
        prompts_.showMessage(localization_.text(L10nKey("closeprotection.prompt.wrong")));
        return false;
    }
    return true;
}

}  // namespace corvane
