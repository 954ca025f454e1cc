#pragma once

#include <chrono>
#include <cstddef>

namespace corvane::server {

// What one client may cost the HTTP front end. Every figure holds whatever
// the client sends: a request that passes one is answered with an error and
// the connection closed, a client that is too slow is cut off.
struct FrontEndLimits {
  // The request line and header fields together.
  std::size_t maxHeadBytes = 16 * 1024;
  std::size_t maxHeaderFields = 100;
  // Every body, whether sent with a length, chunked or in pieces; multipart
  // uploads (the alert with its photo) get the larger figure.
  std::size_t maxBodyBytes = 64 * 1024;
  std::size_t maxUploadBodyBytes = 6 * 1024 * 1024;
  // A request's head must be complete this long after its first byte (on a
  // new connection: after the connection was accepted), its body this long
  // after the head. A kept-alive connection with no request open is closed
  // after `idle`.
  std::chrono::milliseconds headTimeout{std::chrono::seconds(10)};
  std::chrono::milliseconds bodyTimeout{std::chrono::seconds(60)};
  std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
  // A reply that the client does not take within this time is dropped.
  std::chrono::milliseconds writeTimeout{std::chrono::seconds(60)};
  // Open connections from one client address, and in all.
  std::size_t maxConnectionsPerAddress = 64;
  std::size_t maxConnections = 16384;
  // Bodies larger than maxBodyBytes in flight at once, across all clients.
  std::size_t maxConcurrentUploads = 32;
};

}  // namespace corvane::server
