#pragma once

#include "platform/ApplicationShell.hpp"
#include "platform/BluetoothCentral.hpp"
#include "platform/CameraActivity.hpp"
#include "platform/HostInfo.hpp"
#include "platform/HttpTransport.hpp"
#include "platform/KeyboardInjector.hpp"
#include "platform/Keychain.hpp"
#include "platform/Prompts.hpp"
#include "platform/PushRegistration.hpp"
#include "platform/RunningApplications.hpp"
#include "platform/RunningInstances.hpp"
#include "platform/ScreenSession.hpp"
#include "platform/SystemIdentity.hpp"
#include "platform/WifiNetwork.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// Every platform facility the core reaches, as one bundle of references.
// SimPlatform and LinuxPlatform each own one backend per interface and hand
// out this view; the Application takes nothing else from the outside.
struct Platform {
    RunLoop& loop;
    Clock& clock;
    HostInfo& host;
    RunningInstances& instances;
    PushRegistration& push;
    ApplicationShell& shell;
    HttpTransport& http;
    SystemIdentity& identity;
    Prompts& prompts;
    BluetoothCentral& bluetooth;
    ScreenSession& screen;
    RunningApplications& applications;
    CameraActivity& camera;
    WifiNetwork& wifi;
    Keychain& keychain;
    KeyboardInjector& keyboard;

    // The same facilities with the questions asked another way: a desktop
    // session puts its dialogs in place of the backend's own.
    Platform withPrompts(Prompts& dialogs) const {
        return Platform{loop,   clock,    host,     instances, push,   shell,
                        http,   identity, dialogs,  bluetooth, screen, applications,
                        camera, wifi,     keychain, keyboard};
    }
};

}  // namespace corvane
