#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Router.hpp"

namespace httplib {
class Server;
}

namespace corvane::server {

// The service's earlier front end, kept only so the benchmark can measure
// the present one against it in one run: cpp-httplib (HTTPS when given a
// certificate) in front of the router. Requests are read on a pool of
// threads (one per open connection, as cpp-httplib keeps a connection on its
// thread while it stays alive) and handed to the router from those threads
// side by side.
class HttplibFrontEnd {
 public:
  struct Tls {
    std::string certificateFile;
    std::string privateKeyFile;
  };

  HttplibFrontEnd(Router& router, std::optional<Tls> tls, std::size_t threads, std::size_t maxBodyBytes);
  ~HttplibFrontEnd();

  // False when the certificate or key could not be loaded.
  [[nodiscard]] bool valid() const;
  // Binds host:port (port 0 picks a free one); the bound port, or nothing.
  std::optional<int> bind(const std::string& host, int port);
  // Serves until stop(); returns false if the listener failed.
  bool run();
  void stop();

 private:
  void installHandlers();

  Router& router_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace corvane::server
