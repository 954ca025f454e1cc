#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

inline constexpr const char* kPython = "/usr/bin/python3";  // Debian's, which has dbusmock

// Runs a Python helper of the tests (its path relative to the source tree);
// returns its standard output, or none if it failed.
std::optional<std::string> runHelper(const std::string& script, const std::string& arguments);

// Starts a program with its standard error (and its standard output unless
// `stdoutFd` is given) sent to /dev/null; returns its pid, or -1.
pid_t spawnQuiet(std::vector<std::string> argv, int stdoutFd = -1);

// Ends a spawned program and waits for it; `pid` becomes -1.
void stopProcess(pid_t& pid);

// A dbus-daemon of the test's own, standing in for the system or session bus.
class PrivateBusDaemon {
  public:
    PrivateBusDaemon() = default;
    ~PrivateBusDaemon() { stop(); }
    PrivateBusDaemon(const PrivateBusDaemon&) = delete;
    PrivateBusDaemon& operator=(const PrivateBusDaemon&) = delete;

    // Listens at `address`, or wherever the daemon chooses; returns the
    // address clients connect to, empty if the daemon did not start.
    // The bus starts nothing on demand (private-bus.conf): a test only ever
    // talks to the peers it started itself.
    std::string start(const std::string& address = {});
    // Ends the daemon: every connection to it closes.
    void stop() { stopProcess(pid_); }

  private:
    pid_t pid_ = -1;
};

}  // namespace corvane::testing
