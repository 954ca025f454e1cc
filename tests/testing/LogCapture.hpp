#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/Log.hpp"

namespace corvane::testing {

// Collects every log line written while it is alive (from any thread).
class LogCapture {
  public:
    LogCapture()
        : sink_([this](std::string_view line) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(line);
          }) {}

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& fragment) const {
        for (const auto& line : lines()) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    LogSink sink_;
};

}  // namespace corvane::testing
