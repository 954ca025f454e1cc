#pragma once

#include "platform/CameraActivity.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A camera that another process is or is not using, answered on a later turn.
class SimCameraActivity final : public CameraActivity {
  public:
    explicit SimCameraActivity(RunLoop& loop) : loop_(loop) {}

    bool inUse = false;
    int queries = 0;

    void isInUse(Answer answer) override {
        ++queries;
        loop_.post(guard_([this, answer = std::move(answer)] { answer(inUse); }));
    }

  private:
    RunLoop& loop_;
    WeakGuard guard_;
};

}  // namespace corvane
