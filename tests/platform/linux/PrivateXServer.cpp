#include "platform/linux/PrivateXServer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/PrivateBusDaemon.hpp"

namespace corvane::testing {

PrivateXServer::~PrivateXServer() {
    stopProcess(pid_);
}

bool PrivateXServer::installed() {
    return ::access(kProgram, X_OK) == 0;
}

std::string PrivateXServer::start() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    // With -displayfd the server takes the first free display number and
    // writes it once it is ready for clients. Without -noreset it would
    // start over each time its last client leaves, refusing clients a while.
    pid_ = spawnQuiet(
        {kProgram, "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"},
        pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (number.empty()) {
        stopProcess(pid_);
        return {};
    }
    return ":" + number;
}

}  // namespace corvane::testing
