#include "platform/sim/SimHttpTransport.hpp"

namespace corvane {

void SimHttpTransport::send(HttpRequest request, Completion completion) {
    requests.push_back(request);
    HttpResult result = responder ? responder(request)
                                  : HttpResult(HttpError{HttpError::Kind::cannotConnect,
                                                         "simulated network: nothing listens"});
    if (hold) {
        held_.push_back(Held{std::move(result), std::move(completion)});
        return;
    }
    deliver(std::move(result), std::move(completion));
}

void SimHttpTransport::release(std::size_t index) {
    if (index >= held_.size()) return;
    Held entry = std::move(held_[index]);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    deliver(std::move(entry.result), std::move(entry.completion));
}

void SimHttpTransport::releaseAll() {
    while (!held_.empty()) release(0);
}

void SimHttpTransport::deliver(HttpResult result, Completion completion) {
    loop_.post([result = std::move(result), completion = std::move(completion)]() mutable {
        completion(std::move(result));
    });
}

}  // namespace corvane
