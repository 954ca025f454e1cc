#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/WeakGuard.hpp"

namespace corvane {
namespace {

// A callback that outlives its guard's owner is dropped; arguments reach
// it while the owner lives, and it may be called more than once.
TEST(WeakGuardTest, CallbacksRunOnlyWhileTheirOwnerLives) {
    std::string heard;
    std::function<void(const std::string&)> callback;
    {
        auto guard = std::make_unique<WeakGuard>();
        callback = (*guard)([&](const std::string& text) { heard += text; });
        callback("a");
        callback("b");
        EXPECT_EQ(heard, "ab");
    }
    callback("c");
    EXPECT_EQ(heard, "ab");
}

}  // namespace
}  // namespace corvane
