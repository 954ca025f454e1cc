#pragma once

#include <memory>
#include <utility>

namespace corvane {

// Wraps callbacks so that they do nothing once their owner is gone: a reply
// or a posted task that arrives after its object was destroyed is dropped.
// Owned by value as a member of the object the callbacks capture; neither
// copied nor moved, since a copy would keep the original's callbacks alive.
// Main thread only, like the callbacks it guards.
class WeakGuard {
  public:
    WeakGuard() = default;
    WeakGuard(const WeakGuard&) = delete;
    WeakGuard& operator=(const WeakGuard&) = delete;

    template <typename F>
    auto operator()(F f) const {
        return
            [weak = std::weak_ptr<const Token>(token_), f = std::move(f)](auto&&... args) mutable {
                if (!weak.expired()) f(std::forward<decltype(args)>(args)...);
            };
    }

  private:
    struct Token {};
    std::shared_ptr<const Token> token_ = std::make_shared<const Token>();
};

}  // namespace corvane
