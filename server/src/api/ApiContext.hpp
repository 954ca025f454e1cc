#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "RouterOptions.hpp"
#include "api/FieldReader.hpp"
#include "core/HashSlots.hpp"
#include "core/LoginThrottle.hpp"
#include "core/PasswordHasher.hpp"
#include "core/RateLimiter.hpp"
#include "core/Tokens.hpp"
#include "http/Request.hpp"
#include "storage/Storage.hpp"

namespace corvane::server {

// What a handler works with: the request, the storage, the moment the
// request is handled, and the service's shared helpers.
//
// Most handlers run inside the one transaction the router opened for the
// request and reach it through storage(). A handler registered with
// Transactions::Own (the ones that hash passwords) starts with none and
// opens short ones itself with inTransaction(), so that slow work between
// them holds no lock.
struct ApiContext {
  const Request& request;
  Storage& database;
  std::chrono::system_clock::time_point now;
  Tokens& tokens;
  const PasswordHasher& hasher;
  LoginThrottle& throttle;
  HashSlots& hashSlots;
  RateLimiter& alertRate;
  const RouterOptions& options;
  StorageTransaction* transaction = nullptr;
  // The phone session whose last use the router writes down once the
  // request is done (a reading request cannot).
  std::optional<std::string> sessionToTouch = std::nullopt;

  // A random id (Tokens::id) that `taken` says is free.
  template <typename Taken>
  std::int64_t freshId(Taken&& taken) {
    // A collision is a 2^-53-per-record event; a source that keeps repeating
    // itself is broken, not unlucky.
    for (int attempt = 0; attempt < 8; ++attempt) {
      const auto id = tokens.id();
      if (!taken(id)) return id;
    }
    throw std::runtime_error("the random source keeps producing ids already in use");
  }

  // The open transaction; a handler that has none is a programming error.
  [[nodiscard]] StorageTransaction& storage() const;

  // Runs `work` in a transaction of its own and commits it when `work`
  // returns; an exception (an ApiError, say) rolls it back and passes on.
  template <typename Work>
  auto inTransaction(bool write, Work&& work) -> decltype(work()) {
    const auto opened = database.begin(write);
    transaction = opened.get();
    struct Clear {
      StorageTransaction*& current;
      ~Clear() { current = nullptr; }
    } clear{transaction};
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      opened->commit();
    } else {
      auto result = work();
      opened->commit();
      return result;
    }
  }

  [[nodiscard]] std::string nowStamp() const;

  // The body as the members of a JSON object (400 "invalid_json" otherwise).
  [[nodiscard]] FieldReader jsonBody() const;
  // The body as application/x-www-form-urlencoded fields (400 "invalid_form").
  [[nodiscard]] FieldReader formBody() const;
  // The query parameters.
  [[nodiscard]] FieldReader query() const;
};

// {"status":"success", ...members}
nlohmann::json success(nlohmann::json members = nlohmann::json::object());

}  // namespace corvane::server
