#include "demo/StampedLog.hpp"

#include <cstdio>

namespace corvane {

StampedLog::StampedLog(const Clock& clock)
    : clock_(clock), start_(clock.now()), sink_([this](std::string_view line) {
          std::printf("[%7.1f s] %.*s\n", toSeconds(clock_.now() - start_),
                      static_cast<int>(line.size()), line.data());
          std::fflush(stdout);
      }) {}

}  // namespace corvane
