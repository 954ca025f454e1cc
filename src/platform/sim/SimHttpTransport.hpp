#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "platform/HttpTransport.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// An HTTP transport without a network. `responder` answers each request
// (tests point it at a scripted table or at the reference service's router);
// without one every request fails as if nothing listened. Answers reach the
// run loop like a real transport's: posted, never inside `send`.
//
// `hold` keeps answers back until `release`, so a test can let replies
// overlap or arrive in another order.
class SimHttpTransport final : public HttpTransport {
public:
    using Responder = std::function<HttpResult(const HttpRequest&)>;

    explicit SimHttpTransport(RunLoop& loop) : loop_(loop) {}

    Responder responder;
    bool hold = false;
    // Every request sent, in order.
    std::vector<HttpRequest> requests;

    void send(HttpRequest request, Completion completion) override;

    std::size_t heldCount() const { return held_.size(); }
    // Delivers the held answer at `index` (0 = oldest).
    void release(std::size_t index = 0);
    void releaseAll();

private:
    struct Held {
        HttpResult result;
        Completion completion;
    };
    void deliver(HttpResult result, Completion completion);

    RunLoop& loop_;
    std::deque<Held> held_;
};

}  // namespace corvane
