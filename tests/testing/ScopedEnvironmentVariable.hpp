#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace corvane::testing {

// Sets one environment variable for as long as it lives and then puts back
// what was there before, set or unset, so no test leaks its environment
// into the next.
class ScopedEnvironmentVariable {
  public:
    explicit ScopedEnvironmentVariable(std::string name) : name_(std::move(name)) {
        if (const char* value = std::getenv(name_.c_str())) previous_ = value;
    }
    ScopedEnvironmentVariable(std::string name, const std::string& value)
        : ScopedEnvironmentVariable(std::move(name)) {
        set(value);
    }
    ~ScopedEnvironmentVariable() {
        if (previous_) {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void set(const std::string& value) { ::setenv(name_.c_str(), value.c_str(), 1); }

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace corvane::testing
