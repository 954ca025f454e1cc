#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/KeyboardInjector.hpp"
#include "platform/linux/VirtualKeyboard.hpp"
#include "platform/linux/WorkerThread.hpp"
#include "platform/linux/XkbLayoutLookup.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// Typing on a Wayland desktop: a virtual keyboard the compositor reads like
// any other, pressing for each character the keys that produce it in the
// desktop's layout (looked up with xkbcommon), modifiers around the key.
// The compositor applies its own layout to the codes, so the lookup must
// use the same one; a character it cannot produce stops the request before
// any key goes down.
//
// The device is made by the first request, on a thread of the backend's
// own (making it takes a moment), and kept for the later ones: taking it
// away right after writing could drop events the compositor has not read.
class UinputKeyboardInjector final : public KeyboardInjector {
  public:
    using DeviceFactory = std::function<std::unique_ptr<VirtualKeyboard>()>;

    UinputKeyboardInjector(RunLoop& loop, std::unique_ptr<XkbLayoutLookup> layout,
                           DeviceFactory makeDevice);

    bool canType() const override { return usable_; }
    std::string_view name() const override { return "uinput"; }
    void send(std::vector<KeyStroke> strokes, Completion completion) override;

  private:
    RunLoop& loop_;
    WeakGuard guard_;
    std::unique_ptr<XkbLayoutLookup> layout_;
    DeviceFactory makeDevice_;
    // False while the device cannot be made; each request tries again.
    std::atomic<bool> usable_{true};
    // Used only by the worker's jobs.
    std::unique_ptr<VirtualKeyboard> device_;
    WorkerThread worker_;  // last: stopped before the device goes
};

}  // namespace corvane
