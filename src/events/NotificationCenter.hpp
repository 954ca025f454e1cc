#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "events/NotificationPayload.hpp"

namespace corvane {

struct Notification {
    std::string_view name;
    const void* sender;  // the posting service, or nullptr; listeners never filter on it
    const NotificationPayload& payload;
};

class NotificationCenter;

// Keeps one subscription alive; unsubscribes when destroyed. Safe to destroy
// after the center, and from inside a handler.
class Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel();
    bool isSubscribed() const;

  private:
    friend class NotificationCenter;
    struct Slot;
    explicit Subscription(std::weak_ptr<Slot> slot) : slot_(std::move(slot)) {}
    std::weak_ptr<Slot> slot_;
};

// The process's in-process notification center. Delivery is synchronous, on
// the posting thread, in subscription order. Main-thread only: like the rest
// of the core it takes no locks.
//
// A handler may post, subscribe or unsubscribe: a subscription made during a
// delivery first hears the next post; one cancelled during a delivery is not
// called again, not even later in the same delivery.
class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    [[nodiscard]] Subscription subscribe(std::string_view name, Handler handler);
    void post(std::string_view name, const void* sender, const NotificationPayload& payload = {});

  private:
    struct Channel {
        std::string name;
        // Shared pointers so a handler stays alive while it runs even if its
        // subscription is cancelled inside the call; a deque so subscribing
        // during a delivery never moves the slots being walked.
        std::deque<std::shared_ptr<Subscription::Slot>> subscribers;
        int delivering = 0;
    };
    Channel& channel(std::string_view name);
    static void compact(Channel& channel);

    std::vector<std::unique_ptr<Channel>> channels_;
};

struct Subscription::Slot {
    NotificationCenter::Handler handler;
    bool active = true;
};

}  // namespace corvane
