#include "http/HttpConnection.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace corvane::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Reads take at most this much at a time; the buffer holds one head and one
// read more, so a connection's buffer never grows past that.
constexpr std::size_t kReadChunk = 16 * 1024;
// After an error reply, what the client is still sending is read and thrown
// away (up to this much) so that closing does not reset the connection
// before the client has read the reply.
constexpr std::size_t kMaxDrainBytes = 8 * 1024 * 1024;
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

Response readError(const beast::error_code& ec) {
  if (ec == http::error::header_limit) {
    return WireRequest::error(431, "headers_too_large", "the request head is too large");
  }
  if (ec == http::error::body_limit) return WireRequest::error(413, "body_too_large", "the body is too large");
  return WireRequest::error(400, "bad_request", "the request could not be read");
}

bool expectsContinue(const WireRequest::Head& head) {
  return beast::iequals(head[http::field::expect], "100-continue");
}

}  // namespace

template <class Stream>
HttpConnection<Stream>::HttpConnection(ConnectionContext& context, Stream stream, std::string remoteAddress,
                                       ConnectionLedger::Ticket ticket)
    : context_(context),
      stream_(std::move(stream)),
      remoteAddress_(std::move(remoteAddress)),
      ticket_(std::move(ticket)),
      accepted_(Clock::now()),
      buffer_(context.limits.maxHeadBytes + kReadChunk) {}

template <class Stream>
HttpConnection<Stream>::~HttpConnection() {
  releaseUpload();
}

template <class Stream>
beast::tcp_stream& HttpConnection<Stream>::lowest() {
  return beast::get_lowest_layer(stream_);
}

template <class Stream>
void HttpConnection<Stream>::start() {
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    // The handshake counts against the first request's head time.
    lowest().expires_at(accepted_ + context_.limits.headTimeout);
    stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return self->close();
      self->beginRequest(true);
    });
  } else {
    beginRequest(true);
  }
}

template <class Stream>
void HttpConnection<Stream>::beginRequest(bool fresh) {
  const auto& limits = context_.limits;
  releaseUpload();
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(limits.maxHeadBytes));
  // The largest limit until the head tells which one applies.
  parser_->body_limit(std::max(limits.maxBodyBytes, limits.maxUploadBodyBytes));
  if (fresh) {
    phase_ = Phase::Head;
    deadline_ = accepted_ + limits.headTimeout;
  } else if (buffer_.size() > 0) {
    phase_ = Phase::Head;  // the next request came along with the last one
    deadline_ = Clock::now() + limits.headTimeout;
  } else {
    phase_ = Phase::Idle;
    deadline_ = Clock::now() + limits.idleTimeout;
  }
  parse();
}

template <class Stream>
void HttpConnection<Stream>::read() {
  const auto space = std::min(kReadChunk, buffer_.max_size() - buffer_.size());
  if (space == 0) return reject(readError(http::error::header_limit));
  lowest().expires_at(deadline_);
  stream_.async_read_some(
      buffer_.prepare(space),
      [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) { self->onRead(ec, bytes); });
}

template <class Stream>
void HttpConnection<Stream>::onRead(beast::error_code ec, std::size_t bytes) {
  // A timeout, a reset or the end of the stream: either nothing was asked,
  // or the request is cut short and nobody is left to read an answer.
  if (ec) return close();
  buffer_.commit(bytes);
  if (phase_ == Phase::Idle) {
    phase_ = Phase::Head;
    deadline_ = Clock::now() + context_.limits.headTimeout;
  }
  parse();
}

template <class Stream>
void HttpConnection<Stream>::parse() {
  while (!parser_->is_done()) {
    if (buffer_.size() == 0) return read();
    beast::error_code ec;
    const auto used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec == http::error::need_more) return read();
    if (ec) return reject(readError(ec));
    if (phase_ == Phase::Head && parser_->is_header_done()) {
      if (!onHead()) return;
      if (!parser_->is_done() && buffer_.size() == 0 && expectsContinue(parser_->get())) return sendContinue();
    }
  }
  dispatch();
}

template <class Stream>
bool HttpConnection<Stream>::onHead() {
  const auto& head = parser_->get();
  if (auto refusal = WireRequest::checkHead(head, context_.limits)) {
    reject(std::move(*refusal));
    return false;
  }
  const auto limit = WireRequest::bodyLimit(head, context_.limits);
  const auto length = parser_->content_length();
  if (length && *length > limit) {
    reject(readError(http::error::body_limit));
    return false;
  }
  if (limit > context_.limits.maxBodyBytes && !parser_->is_done()) {
    if (context_.uploads.fetch_add(1) >= context_.limits.maxConcurrentUploads) {
      context_.uploads.fetch_sub(1);
      reject(WireRequest::error(503, "busy", "too many uploads at once; try again shortly"));
      return false;
    }
    holdsUpload_ = true;
  }
  // A chunked body counts against the same limit as it arrives.
  parser_->body_limit(limit);
  phase_ = Phase::Body;
  deadline_ = Clock::now() + context_.limits.bodyTimeout;
  return true;
}

template <class Stream>
void HttpConnection<Stream>::sendContinue() {
  lowest().expires_at(deadline_);
  asio::async_write(stream_, asio::buffer(kContinue),
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) return self->close();
                      self->parse();
                    });
}

template <class Stream>
void HttpConnection<Stream>::dispatch() {
  phase_ = Phase::Handling;
  lowest().expires_never();
  auto message = parser_->release();
  const bool keepAlive = message.keep_alive();
  auto request = WireRequest::toRouter(std::move(message), remoteAddress_);
  if (!request) {
    return reply(WireRequest::error(400, "bad_request", "the query string could not be read"), keepAlive);
  }
  asio::post(context_.workers, [self = this->shared_from_this(), request = std::move(*request), keepAlive]() mutable {
    Response response;
    try {
      response = self->context_.router.handle(request);
    } catch (const std::exception&) {
      response = WireRequest::error(500, "internal_error", "the request failed");
    }
    // Written from this worker thread: while a request is handled the
    // connection has no operation pending (no read, no timer), so nothing
    // else touches it, and completions still come back on its strand.
    self->reply(std::move(response), keepAlive);
  });
}

template <class Stream>
void HttpConnection<Stream>::reply(Response response, bool keepAlive) {
  releaseUpload();
  wire_ = WireRequest::toWire(response, keepAlive);
  std::size_t sent = 0;
  if constexpr (std::is_same_v<Stream, PlainStream>) {
    // Nearly every reply fits the socket's send buffer at once; handing
    // it to the I/O threads would cost two thread switches per request.
    sent = writeNow();
    if (sent == wire_.size()) return onWritten({}, keepAlive);
  }
  lowest().expires_after(context_.limits.writeTimeout);
  asio::async_write(stream_, asio::buffer(wire_.data() + sent, wire_.size() - sent),
                    [self = this->shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                      self->onWritten(ec, keepAlive);
                    });
}

template <class Stream>
std::size_t HttpConnection<Stream>::writeNow() {
  auto& socket = lowest().socket();
  beast::error_code ec;
  // Only this synchronous write sees the flag; asynchronous operations
  // keep their own handling.
  socket.non_blocking(true, ec);
  std::size_t sent = 0;
  while (!ec && sent < wire_.size()) {
    sent += socket.write_some(asio::buffer(wire_.data() + sent, wire_.size() - sent), ec);
  }
  // On would_block the rest goes asynchronously; any other error shows
  // there again and closes the connection.
  return sent;
}

template <class Stream>
void HttpConnection<Stream>::onWritten(beast::error_code ec, bool keepAlive) {
  // A large reply (a photo) does not keep its buffer for the connection's life.
  if (wire_.capacity() > kReadChunk) {
    std::string().swap(wire_);
  } else {
    wire_.clear();
  }
  if (ec) return close();
  if (phase_ == Phase::Closing || !keepAlive) return drain();
  beginRequest(false);
}

template <class Stream>
void HttpConnection<Stream>::reject(Response response) {
  phase_ = Phase::Closing;
  reply(std::move(response), false);
}

template <class Stream>
void HttpConnection<Stream>::drain() {
  // Our side is done; the client sees the end of the stream after the reply.
  beast::error_code ignored;
  lowest().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  phase_ = Phase::Closing;
  deadline_ = Clock::now() + context_.limits.headTimeout;
  buffer_.clear();
  drainMore();
}

template <class Stream>
void HttpConnection<Stream>::drainMore() {
  lowest().expires_at(deadline_);
  buffer_.clear();
  stream_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                            self->drained_ += bytes;
                            if (ec || self->drained_ > kMaxDrainBytes) return self->close();
                            self->drainMore();
                          });
}

template <class Stream>
void HttpConnection<Stream>::close() {
  beast::error_code ignored;
  lowest().socket().close(ignored);
}

template <class Stream>
void HttpConnection<Stream>::releaseUpload() {
  if (!holdsUpload_) return;
  holdsUpload_ = false;
  context_.uploads.fetch_sub(1);
}

template class HttpConnection<PlainStream>;
template class HttpConnection<TlsStream>;

}  // namespace corvane::server
