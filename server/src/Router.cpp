#include "Router.hpp"

#include <iostream>

#include "api/AccountApi.hpp"
#include "api/AlertApi.hpp"
#include "api/ApiError.hpp"
#include "api/DeviceApi.hpp"
#include "api/MobileApi.hpp"
#include "api/PhoneListApi.hpp"
#include "api/ReportApi.hpp"
#include "core/Stamp.hpp"

namespace corvane::server {
namespace {

Response errorResponse(int status, const std::string& code, const std::string& message) {
  return Response::json(status, {{"status", "error"}, {"error", code}, {"message", message}});
}

}  // namespace

Router::Router(Storage& storage, WallClock clock, RandomSource random, RouterOptions options)
    : Router(storage, std::move(clock), std::move(random), options,
             std::make_shared<const PasswordHasher>(options.passwordCost)) {}

Router::Router(Storage& storage, WallClock clock, RandomSource random, RouterOptions options,
               std::shared_ptr<const PasswordHasher> hasher)
    : storage_(storage),
      clock_(std::move(clock)),
      options_(options),
      tokens_(std::move(random)),
      hasher_(std::move(hasher)),
      throttle_(options.throttleLimits),
      hashSlots_(options.maxConcurrentHashes > 0 ? options.maxConcurrentHashes
                                                 : HashSlots::fitting(options.passwordCost, HashSlots::kMemoryBudget)),
      alertRate_(options.alertRate) {
  AccountApi::addRoutes(routes_, options_);
  DeviceApi::addRoutes(routes_, options_);
  ReportApi::addRoutes(routes_, options_);
  PhoneListApi::addRoutes(routes_, options_);
  AlertApi::addRoutes(routes_, options_);
  MobileApi::addRoutes(routes_, options_);
}

Response Router::handle(const Request& request) {
  try {
    housekeep(clock_());
  } catch (const std::exception& e) {
    // The next interval tries again; this request need not fail for it.
    std::cout << "corvane-service: housekeeping failed -- " + std::string(e.what()) + "\n" << std::flush;
  }
  try {
    return dispatch(request);
  } catch (const std::exception& e) {
    // Storage failures and anything unforeseen: the request is lost, the
    // service is not. The text goes to the log, not to the client, in one
    // write so that lines of requests failing side by side do not mix.
    const auto line =
        "corvane-service: request failed -- " + request.method + " " + request.path + ": " + e.what() + "\n";
    std::cout << line << std::flush;
    return errorResponse(500, "internal_error", "the service could not complete the request");
  }
}

Response Router::dispatch(const Request& request) {
  const std::string_view path = request.path;
  if (path.substr(0, std::string_view(kApiPrefix).size()) != kApiPrefix) {
    return errorResponse(404, "not_found", "no such endpoint");
  }
  bool pathKnown = false;
  const auto* route = routes_.find(request.method, path.substr(std::string_view(kApiPrefix).size()), pathKnown);
  if (!route) {
    return pathKnown ? errorResponse(405, "method_not_allowed", "method not allowed on this endpoint")
                     : errorResponse(404, "not_found", "no such endpoint");
  }
  if (request.body.size() > route->maxBodyBytes) {
    return errorResponse(413, "body_too_large", "the body exceeds " + std::to_string(route->maxBodyBytes) + " bytes");
  }

  ApiContext context{request, storage_, clock_(), tokens_, *hasher_, throttle_, hashSlots_, alertRate_, options_};
  try {
    if (route->transactions == RouteTable::Transactions::Own) return route->handler(context);
    Response response = [&] {
      // GET requests only read (the phone API and the desktop's polls).
      const auto transaction =
          storage_.begin(request.method != "GET", route->transactions == RouteTable::Transactions::Telemetry
                                                      ? Storage::Durability::Relaxed
                                                      : Storage::Durability::Full);
      context.transaction = transaction.get();
      Response reply = route->handler(context);
      // Anything but success leaves nothing behind: the transaction rolls
      // back when it goes out of scope uncommitted.
      if (reply.status < 400) transaction->commit();
      context.transaction = nullptr;
      return reply;
    }();
    if (context.sessionToTouch) touchSession(*context.sessionToTouch, context.now);
    return response;
  } catch (const ApiError& e) {
    return errorResponse(e.status(), e.code(), e.what());
  }
}

void Router::housekeep(std::chrono::system_clock::time_point now) {
  const auto ticks = now.time_since_epoch().count();
  auto last = lastHousekeeping_.load(std::memory_order_relaxed);
  const auto interval = std::chrono::duration_cast<std::chrono::system_clock::duration>(options_.housekeepingInterval);
  // One thread wins the interval; every other request goes straight on.
  if (ticks - last < interval.count() ||
      !lastHousekeeping_.compare_exchange_strong(last, ticks, std::memory_order_relaxed)) {
    return;
  }
  const auto transaction = storage_.begin(true);
  transaction->clearConfirmationsRequestedBefore(Stamp::format(now - options_.confirmationLifetime));
  transaction->deletePhoneSessionsUnusedSince(Stamp::format(now - options_.phoneSessionLifetime));
  transaction->commit();
}

void Router::touchSession(const std::string& tokenDigest, std::chrono::system_clock::time_point now) {
  // Losing a touch only makes the session expire up to an interval early.
  const auto transaction = storage_.begin(true, Storage::Durability::Relaxed);
  transaction->touchPhoneSession(tokenDigest, Stamp::format(now));
  transaction->commit();
}

}  // namespace corvane::server
