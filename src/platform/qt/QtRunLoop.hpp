#pragma once

#include <QObject>

#include "support/RunLoop.hpp"

namespace corvane {

// The real application's main loop: Qt's event loop on the main thread.
// `post` is safe from any thread (a queued call into the loop's thread).
class QtRunLoop final : public RunLoop {
  public:
    QtRunLoop();
    ~QtRunLoop() override;

    void post(Task task) override;
    [[nodiscard]] Timer schedule(Duration delay, Task task) override;
    [[nodiscard]] Timer scheduleRepeating(Duration interval, Task task) override;

  private:
    Timer start(Duration delay, bool repeating, Task task);
    QObject context_;
};

}  // namespace corvane
