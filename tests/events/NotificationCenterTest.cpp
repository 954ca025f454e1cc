#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"

namespace corvane {
namespace {

class NotificationCenterTest : public ::testing::Test {
  protected:
    Subscription record(std::string_view name, std::string tag) {
        return center.subscribe(name, [this, tag](const Notification& n) {
            heard.push_back(tag + ":" + std::string(n.name));
        });
    }

    NotificationCenter center;
    std::vector<std::string> heard;
};

TEST_F(NotificationCenterTest, DeliversSynchronouslyInSubscriptionOrderToThatNameOnly) {
    auto a = record(notification::proximityChanged, "a");
    auto other = record(notification::rssiUpdated, "other");
    auto b = record(notification::proximityChanged, "b");
    const int sender = 0;
    const void* seenSender = nullptr;
    auto c = center.subscribe(notification::proximityChanged,
                              [&](const Notification& n) { seenSender = n.sender; });

    center.post(notification::proximityChanged, &sender);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"a:corvaneProximityChanged", "b:corvaneProximityChanged"}));
    EXPECT_EQ(seenSender, &sender);
}

TEST_F(NotificationCenterTest, DestroyedSubscriptionHearsNothingMore) {
    auto a = record(notification::peripheralLost, "a");
    {
        auto b = record(notification::peripheralLost, "b");
        center.post(notification::peripheralLost, nullptr);
    }
    center.post(notification::peripheralLost, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:corvanePeripheralLost", "b:corvanePeripheralLost",
                                               "a:corvanePeripheralLost"}));
}

TEST_F(NotificationCenterTest, HandlersMayUnsubscribeSubscribeAndPostDuringDelivery) {
    Subscription second;
    Subscription late;
    auto first = center.subscribe(notification::lidStateChanged, [&](const Notification&) {
        heard.push_back("first");
        second.cancel();  // later in the same delivery: must not run
        if (!late.isSubscribed()) late = record(notification::lidStateChanged, "late");
        center.post(notification::powerStateChanged, nullptr);
    });
    second = record(notification::lidStateChanged, "second");
    auto power = record(notification::powerStateChanged, "nested");

    center.post(notification::lidStateChanged, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "nested:corvanePowerStateChanged"}));

    heard.clear();
    center.post(notification::lidStateChanged, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "nested:corvanePowerStateChanged",
                                               "late:corvaneLidStateChanged"}));
}

// Sets a flag when the handler holding it is destroyed.
struct DestructionWitness {
    explicit DestructionWitness(bool& destroyed) : destroyed_(&destroyed) {}
    DestructionWitness(const DestructionWitness& other) = default;
    ~DestructionWitness() {
        if (armed) *destroyed_ = true;
    }
    bool* destroyed_;
    bool armed = false;
};

TEST_F(NotificationCenterTest, AHandlerThatCancelsItselfStaysAliveUntilItReturns) {
    bool destroyed = false;
    bool destroyedWhileRunning = true;
    Subscription self;
    std::vector<Subscription> added;
    DestructionWitness witness(destroyed);
    self =
        center.subscribe(notification::lidStateChanged, [&, witness](const Notification&) mutable {
            witness.armed = true;
            self.cancel();
            // Subscribing again gives the center a chance to drop cancelled slots.
            for (int i = 0; i < 64; ++i)
                added.push_back(record(notification::lidStateChanged, "new"));
            destroyedWhileRunning = destroyed;
        });

    center.post(notification::lidStateChanged, nullptr);
    EXPECT_FALSE(destroyedWhileRunning);
    EXPECT_TRUE(heard.empty()) << "subscribed during the delivery, so first hears the next post";

    center.post(notification::lidStateChanged, nullptr);
    EXPECT_TRUE(destroyed) << "the cancelled handler is released after its delivery";
    EXPECT_EQ(heard.size(), 64u);
}

TEST_F(NotificationCenterTest, SubscriptionMayOutliveTheCenter) {
    auto center2 = std::make_unique<NotificationCenter>();
    auto sub = center2->subscribe(notification::rssiUpdated, [](const Notification&) {});
    ASSERT_TRUE(sub.isSubscribed());
    center2.reset();
    EXPECT_FALSE(sub.isSubscribed()) << "the center's end ends every subscription";
    sub.cancel();
}

TEST(NotificationPayloadTest, MissingKeysAndValuesOfAnotherTypeReadAsAbsent) {
    NotificationPayload p;
    p.set(payload::state, ProximityState::away)
        .set(payload::rssi, -80.5)
        .set(payload::peripheralUUID, std::string("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"))
        .set(payload::poweredOn, true);

    EXPECT_EQ(p.stateValue(payload::state), ProximityState::away);
    EXPECT_EQ(p.doubleValue(payload::rssi), -80.5);
    EXPECT_EQ(p.stringValue(payload::peripheralUUID), "6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
    EXPECT_EQ(p.boolValue(payload::poweredOn), true);

    EXPECT_FALSE(p.boolValue(payload::rssi));
    EXPECT_FALSE(p.doubleValue(payload::state));
    EXPECT_FALSE(p.stateValue(payload::peripheralUUID));
    EXPECT_FALSE(p.stringValue(payload::reason));

    p.set(payload::reason, std::string("x"))
        .set(payload::rssi, -81.0);  // spills past the inline entries
    EXPECT_EQ(p.size(), 5u);
    EXPECT_EQ(p.stringValue(payload::reason), "x");
    EXPECT_EQ(p.doubleValue(payload::rssi), -81.0);
}

}  // namespace
}  // namespace corvane
