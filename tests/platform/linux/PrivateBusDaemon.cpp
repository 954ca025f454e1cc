#include "platform/linux/PrivateBusDaemon.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace corvane::testing {

pid_t spawnQuiet(std::vector<std::string> argv, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    // Mocks report every call they serve, arguments included; none of it
    // belongs in the test's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (stdoutFd < 0) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::optional<std::string> runHelper(const std::string& script, const std::string& arguments) {
    const std::string command =
        std::string(kPython) + " " + CORVANE_SOURCE_DIR + "/" + script + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

void stopProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

std::string PrivateBusDaemon::start(const std::string& address) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    std::vector<std::string> argv = {"/usr/bin/dbus-daemon",
                                     std::string("--config-file=") + CORVANE_SOURCE_DIR +
                                         "/tests/platform/linux/private-bus.conf",
                                     "--nofork", "--nopidfile", "--print-address=1"};
    if (!address.empty()) argv.push_back("--address=" + address);
    pid_ = spawnQuiet(argv, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string printed;
    char c;
    while (pid_ > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') printed += c;
    ::close(pipeFds[0]);
    return printed;
}

}  // namespace corvane::testing
