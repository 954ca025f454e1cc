#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/linux/PrivateBusDaemon.hpp"
#include "testing/ScopedEnvironmentVariable.hpp"

// A private bus standing in for the system bus, with python3-dbusmock's
// networkmanager template on it, driven by
// tests/platform/linux/networkmanager_peer.py.

namespace corvane::testing {

// Runs the peer with `arguments` (no shell); true when it succeeded.
inline bool networkManagerPeer(std::vector<std::string> arguments) {
    arguments.insert(
        arguments.begin(),
        {"/usr/bin/python3",  // Debian's, which has dbusmock
         std::string(CORVANE_SOURCE_DIR) + "/tests/platform/linux/networkmanager_peer.py"});
    const pid_t pid = spawnQuiet(std::move(arguments));
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

struct PrivateNetworkManager {
    PrivateBusDaemon daemon;
    pid_t mock = -1;
    // Where the backend finds the system bus; restored when this goes.
    ScopedEnvironmentVariable systemBus{"DBUS_SYSTEM_BUS_ADDRESS"};

    ~PrivateNetworkManager() { stopProcess(mock); }

    void startBus() {
        const std::string address = daemon.start();
        ASSERT_FALSE(address.empty());
        systemBus.set(address);
    }
    // NetworkManager with two Wi-Fi devices (wlan0, wlan1) and an Ethernet
    // one (eth0), none connected.
    void startNetworkManager() {
        mock = spawnQuiet(
            {"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "networkmanager"});
        ASSERT_GT(mock, 0);
        ASSERT_TRUE(networkManagerPeer({"wait"})) << "the NetworkManager mock did not come up";
        ASSERT_TRUE(networkManagerPeer({"setup"}));
    }
    void stopNetworkManager() { stopProcess(mock); }
};

}  // namespace corvane::testing
