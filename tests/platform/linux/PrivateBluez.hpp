#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/ScopedEnvironmentVariable.hpp"

extern char** environ;

// A private bus standing in for the system bus, with python3-dbusmock's
// bluez5 template on it and tests/platform/linux/bluez_peer.py playing the
// phone.

namespace corvane::testing {

inline constexpr const char* kPython = "/usr/bin/python3";  // Debian's, which has dbusmock
inline constexpr std::string_view kPhoneService = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr const char* kSecret = "a3c1e5f7092b4d6f8e0a1c3e5f7092b4";
inline const std::string kPeer =
    std::string(CORVANE_SOURCE_DIR) + "/tests/platform/linux/bluez_peer.py";

inline pid_t spawn(std::vector<std::string> argv, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    // The mock reports every call it serves, arguments included; none of it
    // belongs in the test's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (stdoutFd < 0)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Runs the peer helper; returns its standard output, or none if it failed.
inline std::optional<std::string> peer(const std::string& arguments) {
    const std::string command = std::string(kPython) + " " + kPeer + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

// A private bus standing in for the system bus (at `address`, or wherever
// the daemon chooses), with the BlueZ mock on it and the phone set up.
struct PrivateBluez {
    pid_t daemon = -1;
    pid_t mock = -1;
    // Where the backend finds the system bus; restored when this goes.
    ScopedEnvironmentVariable systemBus{"DBUS_SYSTEM_BUS_ADDRESS"};

    void start(const std::string& address = {}) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::vector<std::string> argv = {"/usr/bin/dbus-daemon", "--session", "--nofork",
                                         "--nopidfile", "--print-address=1"};
        if (!address.empty()) argv.push_back("--address=" + address);
        daemon = spawn(argv, pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(daemon, 0);
        std::string printed;
        char c;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') printed += c;
        ::close(pipeFds[0]);
        ASSERT_FALSE(printed.empty());
        systemBus.set(printed);

        mock = spawn({kPython, "-m", "dbusmock", "--system", "--template", "bluez5"}, -1);
        ASSERT_GT(mock, 0);
        ASSERT_TRUE(peer("wait")) << "the BlueZ mock did not come up";
        ASSERT_TRUE(peer("setup " + std::string(kPhoneService) + " " + kSecret));
    }
    // The bus daemon goes first, as when the system bus itself ends.
    void stopAll() {
        stop(daemon);
        stop(mock);
    }
};

}  // namespace corvane::testing
