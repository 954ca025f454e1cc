/*
 * Holds ApiContext's non-template helpers: the open transaction, the request time as a stamp, body
 * and query decoding into FieldReader, and the success envelope.
 */
#include "api/ApiContext.hpp"

#include <stdexcept>

#include "api/ApiError.hpp"
#include "core/Stamp.hpp"
#include "http/FormDecoder.hpp"

namespace corvane::server {

StorageTransaction& ApiContext::storage() const {
  // A logic_error rather than an ApiError, because storage use with no transaction open is a bug
  // and not a bad request.
  if (!transaction) throw std::logic_error("a handler used the storage outside a transaction");
  return *transaction;
}

std::string ApiContext::nowStamp() const {
  return Stamp::format(now);
}

FieldReader ApiContext::jsonBody() const {
  // With exceptions off, malformed JSON comes back as a discarded value and becomes a 400.
  auto parsed = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) throw ApiError(400, "invalid_json", "the body is not valid JSON");
  if (!parsed.is_object()) throw ApiError(400, "invalid_json", "the body must be a JSON object");
  return FieldReader(std::move(parsed));
}

FieldReader ApiContext::formBody() const {
  auto fields = FormDecoder::decode(request.body);
  if (!fields) throw ApiError(400, "invalid_form", "the body is not valid form encoding");
  return FieldReader(std::move(*fields));
}

FieldReader ApiContext::query() const {
  return FieldReader(request.query);
}

// A member named "status" overwrites "success", because each key is assigned in turn.
nlohmann::json success(nlohmann::json members) {
  nlohmann::json reply = {{"status", "success"}};
  // Moved member by member: update() would copy every value.
  for (auto it = members.begin(); it != members.end(); ++it) reply[it.key()] = std::move(*it);
  return reply;
}

}  // namespace corvane::server
