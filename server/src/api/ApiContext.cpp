#include "api/ApiContext.hpp"

#include "api/ApiError.hpp"
#include "core/Stamp.hpp"
#include "http/FormDecoder.hpp"

namespace corvane::server {

std::string ApiContext::nowStamp() const { return Stamp::format(now); }

FieldReader ApiContext::jsonBody() const {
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

FieldReader ApiContext::query() const { return FieldReader(request.query); }

nlohmann::json success(nlohmann::json members) {
  nlohmann::json reply = {{"status", "success"}};
  reply.update(members);
  return reply;
}

}  // namespace corvane::server
