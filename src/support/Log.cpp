/*
 * Writes log lines to standard output, or to a writer installed by a LogSink. One mutex guards
 * both writing and swapping writers, so lines stay whole and a swap never happens in the middle of
 * a line.
 */
#include "support/Log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace corvane {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

LogSink::Writer& currentWriter() {
    static LogSink::Writer writer;
    return writer;
}

}  // namespace

void logLine(std::string_view line) {
    std::lock_guard lock(logMutex());
    // An installed writer takes the line instead of standard output. The writer is called while
    // the mutex is held.
    if (auto& writer = currentWriter()) {
        writer(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

LogSink::LogSink(Writer writer) {
    std::lock_guard lock(logMutex());
    // The displaced writer is kept and put back by the destructor, so nested sinks must be
    // destroyed in reverse order to restore the right one.
    previous_ = std::exchange(currentWriter(), std::move(writer));
}

LogSink::~LogSink() {
    std::lock_guard lock(logMutex());
    currentWriter() = std::move(previous_);
}

}  // namespace corvane
