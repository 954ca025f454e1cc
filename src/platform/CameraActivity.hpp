#pragma once

#include <functional>

namespace corvane {

// Whether another process is using a camera right now (a call, say).
class CameraActivity {
  public:
    // False also when it cannot be told. Answered later, on the main run loop.
    using Answer = std::function<void(bool inUse)>;

    virtual ~CameraActivity() = default;
    virtual void isInUse(Answer answer) = 0;
};

}  // namespace corvane
