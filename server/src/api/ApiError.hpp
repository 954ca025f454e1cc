#pragma once

#include <stdexcept>
#include <string>

namespace corvane::server {

// A refused request: the HTTP status, a stable snake_case code for programs
// and a sentence for people. Thrown inside a handler only; the router turns
// it into {"status":"error","error":code,"message":message} and rolls the
// request's writes back.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, const std::string& message)
      : std::runtime_error(message), status_(status), code_(std::move(code)) {}

  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] const std::string& code() const { return code_; }

 private:
  int status_;
  std::string code_;
};

}  // namespace corvane::server
