/*
 * Turns the request stamps in each configuration reply into actions. A lock goes straight to the
 * target and a capture is only logged. An unlock goes to the target with a callback that logs and
 * reports the result. Supervision switches join a queue whose front decideSupervision settles,
 * either at once or after the close-protection check. finishSupervision then pops it, applies the
 * flags on success, reports, and starts the next one.
 */
#include "service/RemoteRequestHandler.hpp"

#include "service/ConfigurationFlags.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/DeviceReports.hpp"
#include "service/RemoteRequestTarget.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {

// The stamp itself stays out of the line: it is the service's text, of any
// length.
void notCarriedOut(std::string_view request) {
    logLine("MacDeviceConfigService: solicitud remota de " + std::string(request) +
            " recibida; esta versión no la ejecuta");
}

// A rejection that carries no reason code logs an empty reason after the dash.
void logOutcome(std::string_view request, bool success, const std::optional<std::string>& reason) {
    logLine("MacDeviceConfigService: " + std::string(request) + " pedido desde el teléfono: " +
            (success ? std::string("hecho") : "rechazado -- " + reason.value_or("")));
}

}  // namespace

void RemoteRequestHandler::configurationArrived(const DeviceConfiguration& config,
                                                std::int64_t macDeviceId) {
    if (isNewRequest(config.lockRequestedAt, lastHandledLockKey)) c_.target.lockNow();
    if (isNewRequest(config.captureRequestedAt, lastHandledCaptureKey)) notCarriedOut("captura");
    if (isNewRequest(config.unlockRequestedAt, lastHandledUnlockKey)) unlock(config);
    // When the reply leaves these fields out, the request means switch on with no password, so a
    // bare stamp is a plain switch-on.
    if (isNewRequest(config.supervisionRequestedAt, lastHandledSupervisionKey)) {
        SupervisionRequest request{config.supervisionRequestedEnabled.value_or(true),
                                   config.requirePasswordForSupervision.value_or(false),
                                   std::nullopt, macDeviceId};
        if (config.pendingSupervisionConfirmation) {
            request.confirmation.emplace(*config.pendingSupervisionConfirmation);
        }
        supervision_.push_back(std::move(request));
        // Only a request that finds the queue empty starts a decision; one queued behind an
        // undecided request waits until finishSupervision reaches it.
        if (supervision_.size() == 1) decideSupervision();
    }
}

bool RemoteRequestHandler::isNewRequest(const std::optional<std::string>& stamp,
                                        std::string_view key) {
    // An absent or empty stamp means no request and leaves the stored stamp as it was; a stamp
    // equal to the stored one was already handled.
    if (!stamp || stamp->empty()) return false;
    if (c_.defaults.optionalString(key) == *stamp) return false;
    c_.defaults.set(key, *stamp);
    return true;
}

void RemoteRequestHandler::unlock(const DeviceConfiguration& config) {
    // Unless the reply says otherwise, the unlock demands the confirmation password.
    c_.target.unlockNow(config.pendingUnlockConfirmation,
                        config.requireUnlockConfirmation.value_or(true),
                        guard_([this](bool success, std::optional<std::string> reason) {
                            logOutcome("desbloqueo", success, reason);
                            c_.reports.reportUnlockResult(success, reason);
                        }));
}

void RemoteRequestHandler::decideSupervision() {
    auto& request = supervision_.front();
    // Switching on, and switching off where the account does not guard it,
    // need no confirmation.
    if (request.enable || !request.protect) {
        // This finishes synchronously, so a request pushed by configurationArrived can be popped
        // before that call returns.
        finishSupervision(CloseProtectionGate::Verdict::confirmed);
        return;
    }
    c_.closeProtection.check(
        std::move(request.confirmation),
        guard_([this](CloseProtectionGate::Verdict verdict) { finishSupervision(verdict); }));
}

void RemoteRequestHandler::finishSupervision(CloseProtectionGate::Verdict verdict) {
    const auto request = std::move(supervision_.front());
    supervision_.pop_front();
    std::optional<std::string> reason;
    // noPassword gets its own reason code; every other verdict but confirmed is reported as a
    // wrong password.
    if (verdict == CloseProtectionGate::Verdict::noPassword) {
        reason = "confirmation_required_but_not_configured";
    } else if (verdict != CloseProtectionGate::Verdict::confirmed) {
        reason = "wrong_confirmation_password";
    }
    if (!reason)
        c_.flags.applyRemoteSupervision(request.enable, request.protect, request.macDeviceId);
    logOutcome(request.enable ? "encendido de la supervisión" : "apagado de la supervisión",
               !reason, reason);
    c_.reports.reportSupervisionResult(!reason, reason);
    if (!supervision_.empty()) decideSupervision();
}

}  // namespace corvane
