#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.hpp"
#include "platform/headless/HeadlessPrompts.hpp"
#include "platform/linux/BluezBluetoothCentral.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/DesktopEnvironment.hpp"
#include "platform/linux/DetachedProgramLauncher.hpp"
#include "platform/linux/KeyboardInjectorChoice.hpp"
#include "platform/linux/KeyboardSession.hpp"
#include "platform/linux/LinuxHostInfo.hpp"
#include "platform/linux/LinuxPushRegistration.hpp"
#include "platform/linux/LinuxSystemIdentity.hpp"
#include "platform/linux/LogindScreenSession.hpp"
#include "platform/linux/NetworkManagerWifiNetwork.hpp"
#include "platform/linux/ProcCameraActivity.hpp"
#include "platform/linux/ProcRunningApplications.hpp"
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
    // What main learnt about this process once, from its environment.
    struct Options {
        // A --demo run: its single-instance rule never touches a real run.
        bool demoMode = false;
        // Where the desktop entries live, in order of precedence
        // (DesktopEntryIndex::standardFolders).
        std::vector<std::filesystem::path> applicationFolders;
        // XDG_SESSION_ID, for when logind cannot tell our session by pid.
        std::optional<std::string> sessionId;
        // XDG_CURRENT_DESKTOP and PATH, for opening the network settings.
        DesktopEnvironment desktop;
        // DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE and the XKB layout, for typing.
        KeyboardSession keyboard;
    };

    LinuxPlatform(RunLoop& loop, Clock& clock, ApplicationShell& shell, Options options)
        : loop_(loop),
          clock_(clock),
          shell_(shell),
          systemBus(loop, DBusWorker::Bus::system),
          sessionBus(loop, DBusWorker::Bus::session),
          instances(options.demoMode),
          push(loop),
          http(loop),
          bluetooth(systemBus),
          screen(systemBus, sessionBus,
                 LogindSession::Facts::ofThisProcess(std::move(options.sessionId))),
          applications(loop, "/proc", std::move(options.applicationFolders)),
          camera(loop, "/proc"),
          wifi(systemBus, std::move(options.desktop), launcher),
          keychain(loop),
          typing(KeyboardInjectorChoice::make(loop, options.keyboard, {})),
          keyboard(*typing) {}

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
    // Answers nobody is there to give; a desktop session swaps in its
    // dialogs (Platform::withPrompts).
    HeadlessPrompts prompts;
    BluezBluetoothCentral bluetooth;
    LogindScreenSession screen;
    ProcRunningApplications applications;
    ProcCameraActivity camera;
    DetachedProgramLauncher launcher;
    NetworkManagerWifiNetwork wifi;
    SecretServiceKeychain keychain;
    // XTest, uinput or none, picked once for this session.
    std::unique_ptr<KeyboardInjector> typing;
    KeyboardInjector& keyboard;

    Platform view() {
        return Platform{loop_,  clock_,   host,     instances, push,   shell_,
                        http,   identity, prompts,  bluetooth, screen, applications,
                        camera, wifi,     keychain, keyboard};
    }
};

}  // namespace corvane
