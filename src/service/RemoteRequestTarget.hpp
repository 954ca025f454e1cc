#pragma once

namespace corvane {

// What carries out the requests the owner makes from the phone through the
// service. The configuration poll recognises each request once and calls in
// here on the main loop, in the order lock, capture, unlock, supervision.
//
// Only the lock is carried out so far. Capture, unlock and the supervision
// switch join here with the features that carry them out; until then their
// requests are recognised and remembered, so that a request made before
// the feature existed never runs once it does.
class RemoteRequestTarget {
  public:
    virtual ~RemoteRequestTarget() = default;
    // Lock the screen now, under the same rules as a lock on walk-away.
    virtual void lockNow() = 0;
};

}  // namespace corvane
