#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Router.hpp"
#include "http/FrontEndLimits.hpp"

namespace corvane::server {

// The socket side of the service (HTTPS when given a certificate) in front
// of the router. A few threads move bytes for every connection without
// blocking; the router runs on a pool of worker threads of its own, so a
// slow handler (password hashing, a queued write) holds up no other client.
// How much any one client may cost is set by FrontEndLimits.
class HttpFrontEnd {
 public:
  struct Tls {
    std::string certificateFile;
    std::string privateKeyFile;
  };
  struct Options {
    // Threads for router calls (0: four per core), and threads for the
    // sockets (0: one per core).
    std::size_t workerThreads = 0;
    std::size_t ioThreads = 0;
    FrontEndLimits limits;
  };

  HttpFrontEnd(Router& router, std::optional<Tls> tls, Options options);
  // The worker threads that `asked` (0 for the default) comes to.
  static std::size_t workerThreadCount(std::size_t asked);
  // Default limits, with every body (uploads included) at most maxBodyBytes.
  HttpFrontEnd(Router& router, std::optional<Tls> tls, std::size_t threads, std::size_t maxBodyBytes);
  ~HttpFrontEnd();
  HttpFrontEnd(const HttpFrontEnd&) = delete;
  HttpFrontEnd& operator=(const HttpFrontEnd&) = delete;

  // False when the certificate or key could not be loaded.
  [[nodiscard]] bool valid() const;
  // Binds host:port (port 0 picks a free one); the bound port, or nothing.
  std::optional<int> bind(const std::string& host, int port);
  // Serves until stop(); returns false if nothing was bound.
  bool run();
  // From any thread, also before run().
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::server
