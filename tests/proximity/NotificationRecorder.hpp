/*
 * Collects, in arrival order, the notifications posted under five proximity and Bluetooth names so
 * tests can assert on them. The constructor subscribes once per name and keeps each Subscription
 * in subscriptions_; every callback appends the name and payload to the public events vector,
 * which names(), named() and clear() read or empty.
 */
#pragma once

#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"

namespace corvane::testing {

// Records every notification the Bluetooth service posts, in order.
class NotificationRecorder {
public:
    struct Event {
        std::string name;
        NotificationPayload payload;
    };

    explicit NotificationRecorder(NotificationCenter& center) {
        for (auto name : {notification::proximityChanged, notification::rssiUpdated,
                          notification::peripheralLost, notification::bluetoothStateChanged,
                          notification::peripheralUUIDChanged}) {
            // The callback captures this, so events always land in the recorder that subscribed,
            // never in a copy of it.
            subscriptions_.push_back(center.subscribe(name, [this](const Notification& n) {
                events.push_back(Event{std::string(n.name), n.payload});
            }));
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
    // Returns pointers into events, so they dangle after clear() or after a later notification
    // makes the vector reallocate.
    std::vector<const Event*> named(std::string_view name) const {
        std::vector<const Event*> out;
        for (const auto& e : events) {
            if (e.name == name) out.push_back(&e);
        }
        return out;
    }
    void clear() { events.clear(); }

    std::vector<Event> events;

private:
    std::vector<Subscription> subscriptions_;
};

}  // namespace corvane::testing
