#pragma once

#include <optional>
#include <string>
#include <thread>

#include "InProcessService.hpp"
#include "http/HttpFrontEnd.hpp"

namespace corvane {

// The reference service on a loopback port of its own, with a fresh
// in-memory database, for as long as the demo runs. The desktop reaches it
// over real HTTP; the simulated phone app calls its router directly.
class EmbeddedReferenceService {
  public:
    EmbeddedReferenceService();
    ~EmbeddedReferenceService();
    EmbeddedReferenceService(const EmbeddedReferenceService&) = delete;
    EmbeddedReferenceService& operator=(const EmbeddedReferenceService&) = delete;

    // "http://127.0.0.1:PORT/api/v1", or none when no port could be opened.
    std::optional<std::string> baseURL() const;
    server::InProcessService& phoneSide() { return service_; }

  private:
    server::InProcessService service_;
    server::HttpFrontEnd frontEnd_;
    std::optional<int> port_;
    std::thread thread_;
};

}  // namespace corvane
