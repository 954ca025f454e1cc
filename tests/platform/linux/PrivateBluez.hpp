#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/PrivateBusDaemon.hpp"
#include "testing/ScopedEnvironmentVariable.hpp"

// A private bus standing in for the system bus, with python3-dbusmock's
// bluez5 template on it and tests/platform/linux/bluez_peer.py playing the
// phone.

namespace corvane::testing {

inline constexpr std::string_view kPhoneService = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr const char* kSecret = "a3c1e5f7092b4d6f8e0a1c3e5f7092b4";

// Runs the peer helper; returns its standard output, or none if it failed.
inline std::optional<std::string> peer(const std::string& arguments) {
    return runHelper("tests/platform/linux/bluez_peer.py", arguments);
}

// The bus (at `address`, or wherever the daemon chooses) with the BlueZ mock
// on it and the phone set up.
struct PrivateBluez {
    PrivateBusDaemon daemon;
    pid_t mock = -1;
    // Where the backend finds the system bus; restored when this goes.
    ScopedEnvironmentVariable systemBus{"DBUS_SYSTEM_BUS_ADDRESS"};

    ~PrivateBluez() { stopProcess(mock); }

    void start(const std::string& address = {}) {
        const std::string printed = daemon.start(address);
        ASSERT_FALSE(printed.empty());
        systemBus.set(printed);

        mock = spawnQuiet({kPython, "-m", "dbusmock", "--system", "--template", "bluez5"});
        ASSERT_GT(mock, 0);
        ASSERT_TRUE(peer("wait")) << "the BlueZ mock did not come up";
        ASSERT_TRUE(peer("setup " + std::string(kPhoneService) + " " + kSecret));
    }
    // The bus daemon goes first, as when the system bus itself ends.
    void stopAll() {
        daemon.stop();
        stopProcess(mock);
    }
};

}  // namespace corvane::testing
