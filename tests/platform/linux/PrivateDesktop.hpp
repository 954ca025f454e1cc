#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/PrivateBusDaemon.hpp"
#include "testing/ScopedEnvironmentVariable.hpp"

// A private system bus and a private session bus standing in for a desktop's:
// python3-dbusmock's logind template on the first, screensaver mocks on the
// second, and tests/platform/linux/desktop_peer.py playing the desktop.

namespace corvane::testing {

// Runs the desktop helper; returns its standard output, or none if it failed.
inline std::optional<std::string> desktop(const std::string& arguments) {
    return runHelper("tests/platform/linux/desktop_peer.py", arguments);
}

// The process the backend under test stands for, as logind knows it.
inline constexpr std::uint32_t kOurPid = 4242;
inline constexpr std::uint32_t kOurUid = 1000;

// Adds logind session `id` of our user, which GetSessionByPID finds for
// `pid`; " locked" in `options` starts it locked.
inline bool addSession(const std::string& id, std::uint32_t pid = kOurPid,
                       const std::string& options = {}) {
    return desktop("session " + id + " " + std::to_string(kOurUid) + " " + std::to_string(pid) +
                   options)
        .has_value();
}

// How often the session's locker was asked `method`; -1 when it cannot tell.
inline int lockerCalls(const std::string& session, const std::string& method) {
    const auto count = desktop("calls " + session + " " + method);
    return count ? std::stoi(*count) : -1;
}

struct PrivateDesktop {
    static constexpr const char* kGnomeScreenSaver = "org.gnome.ScreenSaver";
    static constexpr const char* kFreedesktopScreenSaver = "org.freedesktop.ScreenSaver";

    PrivateBusDaemon systemDaemon;
    PrivateBusDaemon sessionDaemon;
    pid_t logind = -1;
    pid_t gnomeScreenSaver = -1;
    pid_t freedesktopScreenSaver = -1;
    // Where the backends find the buses; restored when this goes.
    ScopedEnvironmentVariable systemBus{"DBUS_SYSTEM_BUS_ADDRESS"};
    ScopedEnvironmentVariable sessionBus{"DBUS_SESSION_BUS_ADDRESS"};

    ~PrivateDesktop() { stopAll(); }

    // Both buses, with nothing on them yet; the system bus at `systemAddress`
    // when given (to restart it at the same place).
    void startBuses(const std::string& systemAddress = {}) {
        startSystemBus(systemAddress);
        const std::string session = sessionDaemon.start();
        ASSERT_FALSE(session.empty());
        sessionBus.set(session);
    }
    void startSystemBus(const std::string& address = {}) {
        const std::string system = systemDaemon.start(address);
        ASSERT_FALSE(system.empty());
        systemBus.set(system);
    }
    void startLogind() {
        logind = spawnQuiet({kPython, "-m", "dbusmock", "--system", "--template", "logind"});
        ASSERT_GT(logind, 0);
        ASSERT_TRUE(desktop("wait system org.freedesktop.login1")) << "logind mock did not come up";
    }
    void startGnomeScreenSaver() {
        gnomeScreenSaver =
            spawnQuiet({kPython, "-m", "dbusmock", "--session", "--template", "gnome_screensaver"});
        ASSERT_GT(gnomeScreenSaver, 0);
        ASSERT_TRUE(desktop(std::string("wait session ") + kGnomeScreenSaver));
    }
    // A bare freedesktop screensaver serving GetActive at `path`.
    void startFreedesktopScreenSaver(const std::string& path) {
        freedesktopScreenSaver =
            spawnQuiet({kPython, "-m", "dbusmock", "--session", kFreedesktopScreenSaver, path,
                        kFreedesktopScreenSaver});
        ASSERT_GT(freedesktopScreenSaver, 0);
        ASSERT_TRUE(desktop(std::string("wait session ") + kFreedesktopScreenSaver));
        ASSERT_TRUE(desktop(std::string("saver-setup ") + kFreedesktopScreenSaver + " " + path));
    }
    // The system bus daemon goes first, as when the system bus itself ends.
    void stopSystemBus() {
        systemDaemon.stop();
        stopProcess(logind);
    }
    void stopAll() {
        stopSystemBus();
        sessionDaemon.stop();
        stopProcess(gnomeScreenSaver);
        stopProcess(freedesktopScreenSaver);
    }
};

}  // namespace corvane::testing
