#pragma once

#include <sys/types.h>

#include <string>

namespace corvane::testing {

// An Xvfb of the test's own, on a display number the server picks free,
// reachable only through its local socket.
class PrivateXServer {
  public:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";

    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Whether Xvfb is installed here at all.
    static bool installed();
    // Starts the server and waits until it takes clients; returns its
    // display name (":93"), empty if it did not start.
    std::string start();

  private:
    pid_t pid_ = -1;
};

}  // namespace corvane::testing
