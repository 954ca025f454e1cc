#pragma once

#include <atomic>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Router.hpp"
#include "http/ConnectionLedger.hpp"
#include "http/FrontEndLimits.hpp"
#include "http/WireRequest.hpp"

namespace corvane::server {

// What every connection of one front end shares.
struct ConnectionContext {
  Router& router;
  // Router calls may block (password hashing, the storage's writer), so
  // they run here and never on the threads that move bytes.
  boost::asio::thread_pool& workers;
  FrontEndLimits limits;
  // Bodies above limits.maxBodyBytes being read or handled right now; kept
  // under limits.maxConcurrentUploads so large uploads cannot add up.
  std::atomic<std::size_t> uploads{0};
};

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// One client connection, plain or TLS: reads requests one at a time within
// the limits, hands each to the router on the worker pool and writes the
// reply. Lives as long as an operation of its own is pending.
template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
 public:
  HttpConnection(ConnectionContext& context, Stream stream, std::string remoteAddress, ConnectionLedger::Ticket ticket);
  ~HttpConnection();
  void start();

 private:
  using Clock = std::chrono::steady_clock;
  enum class Phase { Idle, Head, Body, Handling, Closing };

  void beginRequest(bool fresh);
  void read();
  void onRead(boost::beast::error_code ec, std::size_t bytes);
  void parse();
  bool onHead();
  void sendContinue();
  void dispatch();
  void reply(Response response, bool keepAlive);
  std::size_t writeNow();
  void onWritten(boost::beast::error_code ec, bool keepAlive);
  void reject(Response response);
  void drain();
  void drainMore();
  void close();
  void releaseUpload();
  boost::beast::tcp_stream& lowest();

  ConnectionContext& context_;
  Stream stream_;
  std::string remoteAddress_;
  ConnectionLedger::Ticket ticket_;
  Clock::time_point accepted_;
  Clock::time_point deadline_;
  Phase phase_ = Phase::Head;
  bool holdsUpload_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::string wire_;
  std::size_t drained_ = 0;
};

extern template class HttpConnection<PlainStream>;
extern template class HttpConnection<TlsStream>;

}  // namespace corvane::server
