#include "lock/ScreenUnlocker.hpp"

#include <string>
#include <utility>

#include "lock/PasswordItem.hpp"
#include "lock/PasswordKeyStrokes.hpp"
#include "platform/KeyboardInjector.hpp"
#include "platform/ScreenSession.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

std::string typingFailure(KeyboardInjector::Outcome outcome) {
    switch (outcome) {
        case KeyboardInjector::Outcome::typed:
            break;
        case KeyboardInjector::Outcome::unavailable:
            return "no puede enviar teclas aquí";
        case KeyboardInjector::Outcome::unmappable:
            return "un carácter no existe en la distribución de teclado; no se ha enviado nada";
        case KeyboardInjector::Outcome::failed:
            return "el envío se cortó a medias";
    }
    return "desconocido";
}

}  // namespace

bool ScreenUnlocker::sessionPathReachable() const {
    return screen_.lockServiceReachable();
}

bool ScreenUnlocker::canType() const {
    return keyboard_.canType();
}

void ScreenUnlocker::logPaths() const {
    logLine(
        "ScreenUnlocker: se desbloquea por la sesión; si no lo confirma en 2 s, se escribe "
        "la contraseña guardada (teclado: " +
        std::string(keyboard_.name()) + (canType() ? ")" : ", ahora no puede escribir)"));
}

void ScreenUnlocker::unlockNow(Completion completion) {
    if (running_) {
        logLine("ScreenUnlocker: ya hay un desbloqueo en curso");
        loop_.post([completion = std::move(completion)] {
            if (completion) completion(Outcome::busy);
        });
        return;
    }
    running_ = true;
    ++attempt_;
    completion_ = std::move(completion);
    if (sessionPathReachable()) {
        askSession();
    } else {
        logLine("ScreenUnlocker: la sesión no responde; se escribe la contraseña");
        typeSavedPassword(attempt_);
    }
}

// Both the lock-state event and a question at the deadline count: some
// lockers say nothing when they go away, and the event may come before the
// request's own answer.
void ScreenUnlocker::askSession() {
    const std::uint64_t attempt = attempt_;
    logLine("ScreenUnlocker: pidiendo a la sesión que se desbloquee");
    watchingSession_ = true;
    lockState_ = screen_.observeLockState(guard_([this, attempt](bool locked) {
        if (!locked && isCurrent(attempt)) sessionUnlocked(attempt);
    }));
    confirmation_ = loop_.schedule(sessionConfirmationTime,
                                   guard_([this, attempt] { sessionConfirmationDue(attempt); }));
    screen_.unlock(guard_([this, attempt](std::optional<std::string> error) {
        if (!error || !isCurrent(attempt) || !watchingSession_) return;
        logLine("ScreenUnlocker: la sesión rechazó el desbloqueo -- " + *error);
        typeSavedPassword(attempt);
    }));
}

void ScreenUnlocker::sessionConfirmationDue(std::uint64_t attempt) {
    if (!isCurrent(attempt)) return;
    screen_.queryLocked(guard_([this, attempt](std::optional<bool> locked) {
        if (!isCurrent(attempt) || !watchingSession_) return;
        if (locked == false) return sessionUnlocked(attempt);
        logLine("ScreenUnlocker: la sesión no se ha desbloqueado en 2 s; se escribe la contraseña");
        typeSavedPassword(attempt);
    }));
}

void ScreenUnlocker::sessionUnlocked(std::uint64_t attempt) {
    if (!isCurrent(attempt)) return;
    logLine("ScreenUnlocker: la sesión se ha desbloqueado sin escribir nada");
    finish(Outcome::unlockedBySession);
}

void ScreenUnlocker::typeSavedPassword(std::uint64_t attempt) {
    stopWatchingSession();
    if (!canType()) {
        logLine("ScreenUnlocker: no hay forma de escribir la contraseña aquí (teclado: " +
                std::string(keyboard_.name()) + "); no se escribe nada");
        return finish(Outcome::cannotType);
    }
    sessionPassword_.load(guard_([this, attempt](std::optional<SecretText> password) {
        passwordLoaded(attempt, std::move(password));
    }));
}

void ScreenUnlocker::passwordLoaded(std::uint64_t attempt, std::optional<SecretText> password) {
    if (!isCurrent(attempt)) return;
    if (!password) {
        logLine("ScreenUnlocker: no hay contraseña guardada; no se escribe nada");
        return finish(Outcome::noPassword);
    }
    password_ = std::move(*password);
    screen_.queryLocked(
        guard_([this, attempt](std::optional<bool> locked) { lockedRechecked(attempt, locked); }));
}

void ScreenUnlocker::lockedRechecked(std::uint64_t attempt, std::optional<bool> locked) {
    if (!isCurrent(attempt)) return;
    if (locked != true) {
        logLine(locked ? "ScreenUnlocker: la pantalla ya no está bloqueada; no se escribe nada"
                       : "ScreenUnlocker: no se sabe si la pantalla sigue bloqueada; no se "
                         "escribe nada");
        return finish(Outcome::noLongerLocked);
    }
    typePassword(attempt);
}

void ScreenUnlocker::typePassword(std::uint64_t attempt) {
    auto strokes = passwordKeyStrokes(password_.reveal());
    password_.clear();
    if (!strokes) {
        logLine("ScreenUnlocker: la contraseña guardada no es UTF-8 válido; no se escribe nada");
        return finish(Outcome::unreadablePassword);
    }
    const std::string count = std::to_string(strokes->size()) + " eventos de teclado";
    const std::string name(keyboard_.name());
    keyboard_.send(
        std::move(*strokes),
        guard_([this, attempt, count, name](KeyboardInjector::Outcome outcome) {
            if (!isCurrent(attempt)) return;
            if (outcome == KeyboardInjector::Outcome::typed) {
                logLine("ScreenUnlocker: contraseña escrita con " + name + " -- " + count);
                return finish(Outcome::typed);
            }
            logLine("ScreenUnlocker: no se pudo escribir la contraseña con " + name + " -- " +
                    typingFailure(outcome) + " (" + count + ")");
            finish(Outcome::typingFailed);
        }));
}

void ScreenUnlocker::finish(Outcome outcome) {
    stopWatchingSession();
    password_.clear();
    running_ = false;
    loop_.post([completion = std::exchange(completion_, nullptr), outcome] {
        if (completion) completion(outcome);
    });
}

void ScreenUnlocker::stopWatchingSession() {
    watchingSession_ = false;
    lockState_.disconnect();
    confirmation_.cancel();
}

}  // namespace corvane
