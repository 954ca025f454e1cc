#pragma once

#include <utility>
#include <variant>

#include "service/ServiceError.hpp"
#include "support/Json.hpp"

namespace corvane {

// The outcome of a device request: the reply's top-level JSON object
// (whatever the HTTP status and whatever its members say), or the error.
class JsonReply {
public:
    explicit JsonReply(json::Value object) : value_(std::move(object)) {}
    explicit JsonReply(ServiceError error) : value_(std::move(error)) {}

    const json::Value* object() const { return std::get_if<json::Value>(&value_); }
    const ServiceError* error() const { return std::get_if<ServiceError>(&value_); }

private:
    std::variant<json::Value, ServiceError> value_;
};

}  // namespace corvane
