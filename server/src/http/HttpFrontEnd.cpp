#include "http/HttpFrontEnd.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <thread>
#include <vector>

#include "http/ConnectionLedger.hpp"
#include "http/HttpConnection.hpp"

namespace corvane::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// When the process runs out of file descriptors, accepting again at once
// would spin; the listener rests this long instead.
constexpr std::chrono::milliseconds kAcceptPause{50};

// One per core: the I/O threads only read and parse (workers write the
// replies). More only take turns on the same cores.
std::size_t ioThreadCount(std::size_t asked) {
  if (asked > 0) return asked;
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

HttpFrontEnd::Options compatibleOptions(std::size_t threads, std::size_t maxBodyBytes) {
  HttpFrontEnd::Options options;
  options.workerThreads = threads;
  options.limits.maxUploadBodyBytes = maxBodyBytes;
  options.limits.maxBodyBytes = std::min(options.limits.maxBodyBytes, maxBodyBytes);
  return options;
}

}  // namespace

// Four per core by default. Polls take tens of microseconds; a pool much
// larger than the cores only adds switches between threads and a SQLite
// reader per thread (32 workers served a third fewer polls than 8 on two
// cores). The spare ones cover requests that wait, such as a login for a
// hash slot.
std::size_t HttpFrontEnd::workerThreadCount(std::size_t asked) {
  if (asked > 0) return asked;
  return 4 * std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

// Members are destroyed bottom-up: the worker pool (whose queued jobs hold
// connections) goes while the io_context still lives, and the connection
// context and ledger outlive both.
struct HttpFrontEnd::Impl {
  Impl(Router& router, Options options)
      : ledger(options.limits.maxConnectionsPerAddress, options.limits.maxConnections),
        context{router, workers, options.limits},
        ioThreads(ioThreadCount(options.ioThreads)),
        io(static_cast<int>(ioThreads)),
        workers(HttpFrontEnd::workerThreadCount(options.workerThreads)) {}

  void accept();
  void onAccept(const boost::system::error_code& ec, tcp::socket socket);
  template <class Stream, class... Layers>
  void open(tcp::socket socket, std::string remoteAddress, ConnectionLedger::Ticket ticket, Layers&... layers);

  ConnectionLedger ledger;
  ConnectionContext context;
  std::optional<asio::ssl::context> tls;
  bool valid = true;
  std::size_t ioThreads;
  asio::io_context io;
  asio::thread_pool workers;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> acceptPause;
};

void HttpFrontEnd::Impl::accept() {
  acceptor->async_accept(asio::make_strand(io), [this](const boost::system::error_code& ec, tcp::socket socket) {
    onAccept(ec, std::move(socket));
  });
}

template <class Stream, class... Layers>
void HttpFrontEnd::Impl::open(tcp::socket socket, std::string remoteAddress, ConnectionLedger::Ticket ticket,
                              Layers&... layers) {
  auto executor = socket.get_executor();
  auto connection = std::make_shared<HttpConnection<Stream>>(context, Stream(PlainStream(std::move(socket)), layers...),
                                                             std::move(remoteAddress), std::move(ticket));
  asio::post(executor, [connection] { connection->start(); });
}

void HttpFrontEnd::Impl::onAccept(const boost::system::error_code& ec, tcp::socket socket) {
  if (ec == asio::error::operation_aborted) return;
  if (ec) {
    acceptPause.emplace(io, kAcceptPause);
    acceptPause->async_wait([this](const boost::system::error_code& waited) {
      if (!waited) accept();
    });
    return;
  }
  accept();
  boost::system::error_code ignored;
  const auto peer = socket.remote_endpoint(ignored);
  if (ignored) return;
  auto address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  auto remoteAddress = address.to_string();
  auto ticket = ledger.admit(ConnectionLedger::keyOf(remoteAddress));
  if (!ticket) return;  // the socket closes as it goes out of scope
  // Replies are small single writes; waiting for delayed ACKs (Nagle) would
  // add some 40 ms to every poll.
  socket.set_option(tcp::no_delay(true), ignored);
  if (tls) {
    open<TlsStream>(std::move(socket), std::move(remoteAddress), std::move(*ticket), *tls);
  } else {
    open<PlainStream>(std::move(socket), std::move(remoteAddress), std::move(*ticket));
  }
}

HttpFrontEnd::HttpFrontEnd(Router& router, std::optional<Tls> tls, Options options)
    : impl_(std::make_unique<Impl>(router, options)) {
  if (!tls) return;
  try {
    auto& context = impl_->tls.emplace(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                        asio::ssl::context::single_dh_use);
    context.use_certificate_chain_file(tls->certificateFile);
    context.use_private_key_file(tls->privateKeyFile, asio::ssl::context::pem);
  } catch (const boost::system::system_error&) {
    impl_->valid = false;
  }
}

HttpFrontEnd::HttpFrontEnd(Router& router, std::optional<Tls> tls, std::size_t threads, std::size_t maxBodyBytes)
    : HttpFrontEnd(router, std::move(tls), compatibleOptions(threads, maxBodyBytes)) {}

HttpFrontEnd::~HttpFrontEnd() = default;

bool HttpFrontEnd::valid() const {
  return impl_->valid;
}

std::optional<int> HttpFrontEnd::bind(const std::string& host, int port) {
  try {
    tcp::resolver resolver(impl_->io);
    const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive);
    if (endpoints.empty()) return std::nullopt;
    const tcp::endpoint endpoint = *endpoints.begin();
    auto& acceptor = impl_->acceptor.emplace(impl_->io);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    return acceptor.local_endpoint().port();
  } catch (const boost::system::system_error&) {
    impl_->acceptor.reset();
    return std::nullopt;
  }
}

bool HttpFrontEnd::run() {
  if (!impl_->acceptor) return false;
  impl_->accept();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl_->ioThreads; ++i) threads.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  for (auto& thread : threads) thread.join();
  return true;
}

void HttpFrontEnd::stop() {
  impl_->io.stop();
}

}  // namespace corvane::server
