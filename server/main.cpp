// corvane-service: the account and device back end (see server/README.md).

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "CommandLine.hpp"
#include "Router.hpp"
#include "RouterOptions.hpp"
#include "core/HashSlots.hpp"
#include "http/HttpFrontEnd.hpp"
#include "storage/SqliteStorage.hpp"

using namespace corvane::server;

namespace {

// Every connection is a file descriptor: take all the process may have, and
// keep the connection ceiling below it (with room for the database files and
// the listener), so that running out shows as refused connections rather
// than failed file opens.
std::size_t connectionCeiling(std::size_t asked) {
  constexpr rlim_t kReserved = 64;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return asked;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur <= kReserved) return asked;
  return std::min<std::size_t>(asked, files.rlim_cur - kReserved);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* message = std::get_if<std::string>(&parsed)) {
    const bool help = message->rfind("usage:", 0) == 0;
    (help ? std::cout : std::cerr) << *message;
    return help ? 0 : 2;
  }
  const auto& options = std::get<ServiceOptions>(parsed);

  // SIGINT/SIGTERM are taken by one thread with sigwait, so the server
  // threads (which inherit this mask) never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    SqliteStorage storage(options.databasePath);
    // Logins waiting for a hash hold a worker each: at most half the
    // workers hash at once, so polls always have the other half.
    const std::size_t workers = HttpFrontEnd::workerThreadCount(options.threads);
    RouterOptions routerOptions;
    routerOptions.maxConcurrentHashes = std::max<std::size_t>(
        1, std::min(workers / 2, HashSlots::fitting(routerOptions.passwordCost, HashSlots::kMemoryBudget)));
    Router router(storage, systemWallClock(), systemRandomSource(), routerOptions);
    std::optional<HttpFrontEnd::Tls> tls;
    if (options.certificateFile) tls = HttpFrontEnd::Tls{*options.certificateFile, *options.privateKeyFile};
    HttpFrontEnd::Options frontEndOptions{options.threads, options.ioThreads, options.limits};
    frontEndOptions.limits.maxBodyBytes = RouterOptions{}.maxBodyBytes;
    frontEndOptions.limits.maxUploadBodyBytes = RouterOptions{}.maxAlertBodyBytes;
    frontEndOptions.limits.maxConnections = connectionCeiling(options.limits.maxConnections);
    HttpFrontEnd frontEnd(router, tls, frontEndOptions);
    if (!frontEnd.valid()) {
      std::cerr << "corvane-service: cannot load the certificate or key\n";
      return 1;
    }
    const auto port = frontEnd.bind(options.host, options.port);
    if (!port) {
      std::cerr << "corvane-service: cannot listen on " << options.host << ":" << options.port << "\n";
      return 1;
    }
    const auto hostText = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cout << "corvane-service: listening on " << (tls ? "https" : "http") << "://" << hostText << ":" << *port
              << std::endl;

    std::thread signalWaiter([&] {
      int received = 0;
      sigwait(&stopSignals, &received);
      frontEnd.stop();
    });
    const bool ok = frontEnd.run();
    if (signalWaiter.joinable()) {
      // run() only returns early on a listener failure; wake the waiter.
      pthread_kill(signalWaiter.native_handle(), SIGTERM);
      signalWaiter.join();
    }
    std::cout << "corvane-service: stopped" << std::endl;
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "corvane-service: " << e.what() << "\n";
    return 1;
  }
}
