#include "service/RemoteRequestHandler.hpp"

#include "service/DeviceConfiguration.hpp"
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

}  // namespace

void RemoteRequestHandler::configurationArrived(const DeviceConfiguration& config, std::int64_t) {
    if (isNewRequest(config.lockRequestedAt, lastHandledLockKey)) target_.lockNow();
    if (isNewRequest(config.captureRequestedAt, lastHandledCaptureKey)) notCarriedOut("captura");
    if (isNewRequest(config.unlockRequestedAt, lastHandledUnlockKey)) notCarriedOut("desbloqueo");
    if (isNewRequest(config.supervisionRequestedAt, lastHandledSupervisionKey)) {
        notCarriedOut("supervisión");
    }
}

bool RemoteRequestHandler::isNewRequest(const std::optional<std::string>& stamp,
                                        std::string_view key) {
    if (!stamp || stamp->empty()) return false;
    if (defaults_.optionalString(key) == *stamp) return false;
    defaults_.set(key, *stamp);
    return true;
}

}  // namespace corvane
