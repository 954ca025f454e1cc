#include "events/NotificationCenter.hpp"

#include <algorithm>

namespace corvane {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        cancel();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

void Subscription::cancel() {
    if (auto slot = slot_.lock()) {
        // The handler may be running right now; the slot (and with it the
        // handler's captures) goes at the next compaction.
        slot->active = false;
    }
    slot_.reset();
}

bool Subscription::isSubscribed() const {
    const auto slot = slot_.lock();
    return slot && slot->active;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Channel& NotificationCenter::channel(std::string_view name) {
    // Ten names: a linear scan beats hashing.
    for (auto& c : channels_) {
        if (c->name == name) return *c;
    }
    channels_.push_back(std::make_unique<Channel>());
    channels_.back()->name = std::string(name);
    return *channels_.back();
}

Subscription NotificationCenter::subscribe(std::string_view name, Handler handler) {
    auto slot = std::make_shared<Subscription::Slot>();
    slot->handler = std::move(handler);
    Channel& c = channel(name);
    if (c.delivering == 0) compact(c);
    c.subscribers.push_back(slot);
    return Subscription(slot);
}

void NotificationCenter::compact(Channel& c) {
    std::erase_if(c.subscribers, [](const auto& slot) { return !slot->active; });
}

void NotificationCenter::post(std::string_view name, const void* sender,
                              const NotificationPayload& payload) {
    Channel* c = nullptr;
    for (auto& candidate : channels_) {
        if (candidate->name == name) {
            c = candidate.get();
            break;
        }
    }
    if (c == nullptr) return;
    const Notification notification{name, sender, payload};
    const std::size_t count = c->subscribers.size();
    ++c->delivering;
    for (std::size_t i = 0; i < count; ++i) {
        Subscription::Slot* slot = c->subscribers[i].get();
        if (slot->active) slot->handler(notification);
    }
    if (--c->delivering == 0) compact(*c);
}

}  // namespace corvane
