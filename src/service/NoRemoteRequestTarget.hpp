#pragma once

#include "service/RemoteRequestTarget.hpp"
#include "support/Log.hpp"

namespace corvane {

// Remote requests with nothing to carry them out: what a build without the
// lock controller has. The request is still recognised and remembered, so
// it does not run later, when the controller joins.
class NoRemoteRequestTarget final : public RemoteRequestTarget {
  public:
    void lockNow() override {
        logLine("MacDeviceConfigService: bloqueo remoto recibido; esta versión no puede bloquear");
    }
    void unlockNow(std::optional<std::string>, bool, UnlockResult done) override {
        logLine(
            "MacDeviceConfigService: desbloqueo remoto recibido; esta versión no puede "
            "desbloquear");
        done(false, "no_saved_password");
    }
};

}  // namespace corvane
