#pragma once

#include "platform/Platform.hpp"
#include "platform/sim/SimApplicationShell.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimCameraActivity.hpp"
#include "platform/sim/SimHostInfo.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimKeyboardInjector.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "platform/sim/SimPushRegistration.hpp"
#include "platform/sim/SimRunningApplications.hpp"
#include "platform/sim/SimRunningInstances.hpp"
#include "platform/sim/SimScreenSession.hpp"
#include "platform/sim/SimSystemIdentity.hpp"
#include "platform/sim/SimWifiNetwork.hpp"

namespace corvane {

// One simulated backend per platform interface, each scriptable by tests
// and by the demo through its public members.
class SimPlatform {
  private:
    RunLoop& loop_;
    Clock& clock_;

  public:
    SimPlatform(RunLoop& loop, Clock& clock)
        : loop_(loop),
          clock_(clock),
          push(loop),
          http(loop),
          bluetooth(loop),
          screen(loop),
          applications(loop),
          camera(loop),
          wifi(loop),
          keychain(loop),
          keyboard(loop) {}

    SimHostInfo host;
    SimRunningInstances instances;
    SimPushRegistration push;
    SimApplicationShell shell;
    SimHttpTransport http;
    SimSystemIdentity identity;
    SimPrompts prompts;
    SimBluetoothCentral bluetooth;
    SimScreenSession screen;
    SimRunningApplications applications;
    SimCameraActivity camera;
    SimWifiNetwork wifi;
    SimKeychain keychain;
    SimKeyboardInjector keyboard;

    Platform view() {
        return Platform{loop_,  clock_,   host,     instances, push,   shell,
                        http,   identity, prompts,  bluetooth, screen, applications,
                        camera, wifi,     keychain, keyboard};
    }
};

}  // namespace corvane
