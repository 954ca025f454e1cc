#pragma once

#include "platform/Platform.hpp"
#include "platform/headless/HeadlessPrompts.hpp"
#include "platform/linux/BluezBluetoothCentral.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/LinuxHostInfo.hpp"
#include "platform/linux/LinuxPushRegistration.hpp"
#include "platform/linux/LinuxSystemIdentity.hpp"
#include "platform/linux/PendingBackends.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"

namespace corvane {

// The real Linux backends. The application shell comes from the toolkit
// layer, which owns the event loop.
class LinuxPlatform {
  private:
    RunLoop& loop_;
    Clock& clock_;
    ApplicationShell& shell_;

  public:
    LinuxPlatform(RunLoop& loop, Clock& clock, ApplicationShell& shell, bool demoMode)
        : loop_(loop),
          clock_(clock),
          shell_(shell),
          systemBus(loop, DBusWorker::Bus::system),
          sessionBus(loop, DBusWorker::Bus::session),
          instances(demoMode),
          push(loop),
          http(loop),
          bluetooth(systemBus),
          screen(loop),
          applications(loop),
          camera(loop),
          keychain(loop) {}

    // One connection per bus, shared by the backends on it, which are
    // declared after them so that they detach before their worker ends. A
    // worker starts its thread only once a backend attaches.
    DBusWorker systemBus;
    DBusWorker sessionBus;

    LinuxHostInfo host;
    ProcRunningInstances instances;
    LinuxPushRegistration push;
    CurlHttpTransport http;
    LinuxSystemIdentity identity;
    // Until the toolkit layer shows real dialogs.
    HeadlessPrompts prompts;
    BluezBluetoothCentral bluetooth;
    PendingScreenSession screen;
    PendingRunningApplications applications;
    PendingCameraActivity camera;
    PendingWifiNetwork wifi;
    SecretServiceKeychain keychain;

    Platform view() {
        return Platform{loop_,   clock_,    host,   instances,    push,   shell_, http,    identity,
                        prompts, bluetooth, screen, applications, camera, wifi,   keychain};
    }
};

}  // namespace corvane
