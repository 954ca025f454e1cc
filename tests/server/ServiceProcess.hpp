#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::server::testing {

// The real corvane-service as a child process. It announces its address on
// one stdout line; start() waits for that line (bounded) instead of sleeping.
class ServiceProcess {
  public:
    explicit ServiceProcess(std::vector<std::string> arguments)
        : arguments_(std::move(arguments)) {}
    ~ServiceProcess() { stop(); }

    // The announced base address ("http://127.0.0.1:PORT"), or nothing when the
    // program exited or said nothing within the time limit.
    std::optional<std::string> start() {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), arguments_.begin(), arguments_.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        const int rc = posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        stdout_ = out[0];
        stderr_ = err[0];
        if (rc != 0) {
            pid_ = -1;
            return std::nullopt;
        }
        const auto line = readLine(stdout_, std::chrono::seconds(20));
        const std::string marker = "listening on ";
        const auto at = line.find(marker);
        if (at == std::string::npos) return std::nullopt;
        return line.substr(at + marker.size());
    }

    // Sends SIGTERM and returns the exit status (or -1).
    int stop() {
        if (pid_ <= 0) return exitStatus_;
        kill(pid_, SIGTERM);
        return wait();
    }

    // Waits for the child to end by itself.
    int wait() {
        if (pid_ <= 0) return exitStatus_;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        closePipes();
        return exitStatus_;
    }

    std::string errorOutput() { return readLine(stderr_, std::chrono::seconds(5)); }

    // The port of an announced address ("http://127.0.0.1:41234" -> 41234).
    static int portOf(const std::string& address) {
        return std::stoi(address.substr(address.rfind(':') + 1));
    }

    static std::string binary() {
        return std::string(CORVANE_BINARY_DIR) + "/server/corvane-service";
    }

  private:
    // Reads until a newline or end of file, polling with a deadline.
    static std::string readLine(int fd, std::chrono::seconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char c = 0;
            if (read(fd, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    void closePipes() {
        if (stdout_ >= 0) close(stdout_);
        if (stderr_ >= 0) close(stderr_);
        stdout_ = stderr_ = -1;
    }

    std::vector<std::string> arguments_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    int exitStatus_ = -1;
};

}  // namespace corvane::server::testing
