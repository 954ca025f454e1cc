#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// One line per event on standard output. Callers pass the whole line in the
// system's own wording ("AppDelegate: token de push registrado (64 caracteres)").
// Thread-safe: lines from different threads never interleave.
void logLine(std::string_view line);

// Redirects log lines while alive (tests capture them, the demo prefixes
// virtual time). Restores the previous sink when destroyed.
class LogSink {
  public:
    using Writer = std::function<void(std::string_view)>;
    explicit LogSink(Writer writer);
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

  private:
    Writer previous_;
};

}  // namespace corvane
