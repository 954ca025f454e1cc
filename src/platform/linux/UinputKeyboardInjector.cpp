#include "platform/linux/UinputKeyboardInjector.hpp"

#include <linux/input-event-codes.h>
#include <string.h>

#include "platform/linux/ChordPlan.hpp"
#include "support/Log.hpp"

namespace corvane {

UinputKeyboardInjector::UinputKeyboardInjector(RunLoop& loop,
                                               std::unique_ptr<XkbLayoutLookup> layout,
                                               DeviceFactory makeDevice)
    : loop_(loop), layout_(std::move(layout)), makeDevice_(std::move(makeDevice)) {}

void UinputKeyboardInjector::send(std::vector<KeyStroke> strokes, Completion completion) {
    auto reply = guard_([completion = std::move(completion)](Outcome outcome) {
        if (completion) completion(outcome);
    });
    const auto plan = ChordPlan::make(
        strokes, [this](char32_t c) { return layout_->find(c); }, KEY_ENTER);
    if (!plan.complete()) {
        logLine(plan.unmappableLine());
        loop_.post([reply]() mutable { reply(Outcome::unmappable); });
        return;
    }
    std::vector<VirtualKeyboard::Event> events;
    plan.play([&events](std::uint16_t code, bool down) {
        events.push_back({EV_KEY, code, down ? 1 : 0});
        events.push_back({EV_SYN, SYN_REPORT, 0});
    });
    worker_.submit([this, events = std::move(events), reply]() mutable {
        if (!device_) device_ = makeDevice_();
        usable_ = device_ != nullptr;
        Outcome outcome = Outcome::unavailable;
        if (device_) outcome = device_->write(events) ? Outcome::typed : Outcome::failed;
        explicit_bzero(events.data(), events.size() * sizeof(VirtualKeyboard::Event));
        loop_.post([reply, outcome]() mutable { reply(outcome); });
    });
}

}  // namespace corvane
