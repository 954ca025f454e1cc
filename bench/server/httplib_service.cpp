// The service behind its earlier front end (cpp-httplib, one thread per
// connection), for bench/server/poll-benchmark.sh to measure side by side
// with corvane-service. Same command line; plain HTTP on loopback only.

#include <signal.h>

#include <iostream>
#include <thread>

#include "CommandLine.hpp"
#include "HttplibFrontEnd.hpp"
#include "Router.hpp"
#include "storage/SqliteStorage.hpp"

using namespace corvane::server;

int main(int argc, char** argv) {
    const auto parsed = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << *message;
        return 2;
    }
    const auto& options = std::get<ServiceOptions>(parsed);
    signal(SIGPIPE, SIG_IGN);
    SqliteStorage storage(options.databasePath);
    Router router(storage, systemWallClock(), systemRandomSource());
    HttplibFrontEnd frontEnd(router, std::nullopt, options.threads,
                             RouterOptions{}.maxAlertBodyBytes);
    const auto port = frontEnd.bind(options.host, options.port);
    if (!port) return 1;
    std::cout << "httplib-service: listening on http://" << options.host << ":" << *port
              << std::endl;
    return frontEnd.run() ? 0 : 1;
}
