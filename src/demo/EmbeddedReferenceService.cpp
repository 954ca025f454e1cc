#include "demo/EmbeddedReferenceService.hpp"

namespace corvane {

namespace {
constexpr std::size_t kServerThreads = 2;
}  // namespace

EmbeddedReferenceService::EmbeddedReferenceService()
    : service_(server::systemWallClock(), server::systemRandomSource()),
      frontEnd_(service_.router(), std::nullopt, kServerThreads,
                server::RouterOptions{}.maxBodyBytes) {
    port_ = frontEnd_.bind("127.0.0.1", 0);
    if (port_) thread_ = std::thread([this] { frontEnd_.run(); });
}

EmbeddedReferenceService::~EmbeddedReferenceService() {
    if (thread_.joinable()) {
        frontEnd_.stop();
        thread_.join();
    }
}

std::optional<std::string> EmbeddedReferenceService::baseURL() const {
    if (!port_) return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(*port_) + "/api/v1";
}

}  // namespace corvane
