#include "lock/CloseProtection.hpp"

#include "platform/ApplicationShell.hpp"
#include "support/Log.hpp"

namespace corvane {

void CloseProtection::saveCloseProtectionPassword(SecretText password,
                                                  std::function<void(bool saved)> done) {
    c_.item.save(std::move(password), [done = std::move(done)](bool saved) {
        logLine(saved ? "CloseProtection: contraseña de cierre guardada"
                      : "CloseProtection: no se pudo guardar la contraseña de cierre");
        if (done) done(saved);
    });
}

void CloseProtection::deleteCloseProtectionPassword(std::function<void(bool removed)> done) {
    c_.item.remove([done = std::move(done)](bool removed) {
        logLine(removed ? "CloseProtection: contraseña de cierre quitada"
                        : "CloseProtection: no se pudo quitar la contraseña de cierre");
        if (done) done(removed);
    });
}

void CloseProtection::requestQuit() {
    using Verdict = CloseProtectionGate::Verdict;
    gate_.ask(L10nKey("closeprotection.prompt.title"), L10nKey("closeprotection.prompt.body"),
              [this](Verdict verdict) {
                  if (verdict != Verdict::noPassword && verdict != Verdict::confirmed) {
                      logLine("CloseProtection: salida no autorizada; la aplicación sigue");
                      return;
                  }
                  logLine("CloseProtection: salida autorizada");
                  c_.allowNextTermination();
                  c_.shell.requestTermination();
              });
}

}  // namespace corvane
