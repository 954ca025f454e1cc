#pragma once

#include "platform/HttpTransport.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {

// Real HTTP under virtual time: counts the exchanges in flight so the demo
// can hold the clock still until every reply has reached the loop, the way
// a real network answers well within one step of the walk.
class AwaitedHttpTransport final : public HttpTransport {
public:
    AwaitedHttpTransport(HttpTransport& inner, VirtualRunLoop& loop) : inner_(inner), loop_(loop) {}

    void send(HttpRequest request, Completion completion) override {
        ++inFlight_;
        inner_.send(std::move(request), [this, completion = std::move(completion)](HttpResult result) {
            --inFlight_;
            completion(std::move(result));
        });
    }

    // Runs replies as they arrive until none is outstanding; false when the
    // service stayed silent for `patience` (real time).
    bool settle(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        while (inFlight_ > 0) {
            if (!loop_.waitForPosted(patience)) return false;
        }
        return true;
    }

private:
    HttpTransport& inner_;
    VirtualRunLoop& loop_;
    int inFlight_ = 0;  // main loop only
};

}  // namespace corvane
