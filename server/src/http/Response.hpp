#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace corvane::server {

// What the router answers: a status, a content type and the body bytes.
struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;

  static Response json(int status, const nlohmann::json& value) {
    return Response{status, "application/json", value.dump()};
  }
};

}  // namespace corvane::server
