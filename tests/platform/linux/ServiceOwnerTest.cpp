#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/DBusClient.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/PrivateBusDaemon.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/ServiceOwner.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using Events = std::vector<std::string>;

constexpr const char* kName = "org.corvane.Watched";
constexpr const char* kDBus = "org.freedesktop.DBus";
constexpr const char* kDBusPath = "/org/freedesktop/DBus";
constexpr const char* kTestInterface = "org.corvane.Test";

std::string shown(const std::string& owner) {
    return owner.empty() ? "nobody" : owner;
}

// A backend's view of kName: what the owner becomes on each connection and
// each change, and whether each test signal it hears is believed, all in
// order on the main loop.
class Probe final : public DBusClient::Listener {
  public:
    explicit Probe(DBusWorker& worker)
        : client(worker, *this,
                 {owner.watch([this] { post("changed to " + shown(owner.owner())); }),
                  {std::string("type='signal',interface='") + kTestInterface + "'",
                   [this](sdbus::Message& message) {
                       post(owner.sent(message) ? "believed" : "ignored");
                   }}}) {
        client.attach();
    }
    ~Probe() override { client.detach(); }

    void busConnected() override {
        try {
            owner.refresh(client);
            const std::string me = client.proxy(kDBus, kDBusPath).getConnection().getUniqueName();
            client.toMain([this, me] { uniqueName = me; });
            post("connected, owned by " + shown(owner.owner()));
        } catch (const sdbus::Error& error) {
            post(error.getName());
        }
    }
    void busUnavailable(const std::string&, bool) override { owner.forget(); }

    void post(std::string event) {
        client.toMain([this, event = std::move(event)] { events.push_back(event); });
    }

    ServiceOwner owner{kName};  // before the client, whose match refers to it
    Events events;
    std::string uniqueName;  // main loop
    DBusClient client;
};

// Another connection on the bus: a would-be owner of kName or an impostor.
struct Peer {
    explicit Peer(const std::string& address)
        : connection(sdbus::createSessionBusConnectionWithAddress(address)) {}

    std::string name() const { return connection->getUniqueName(); }
    // A test signal sent straight to `to`.
    void ping(const std::string& to) {
        auto object = sdbus::createObject(*connection, "/org/corvane/Test");
        auto signal = object->createSignal(kTestInterface, "Ping");
        signal.setDestination(to);
        signal.send();
    }
    // What only the bus daemon may say, sent straight to `to`: kName is now
    // this connection's.
    void claimName(const std::string& to) {
        auto object = sdbus::createObject(*connection, kDBusPath);
        auto signal = object->createSignal(kDBus, "NameOwnerChanged");
        signal << std::string(kName) << std::string() << name();
        signal.setDestination(to);
        signal.send();
    }

    std::unique_ptr<sdbus::IConnection> connection;
};

class ServiceOwnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        address = daemon.start();
        ASSERT_FALSE(address.empty());
    }
    // A backend connects while `owner` holds kName (nobody when none).
    void connectWhileOwnedBy(Peer* owner) {
        if (owner != nullptr) owner->connection->requestName(kName);
        worker = std::make_unique<DBusWorker>(loop, address);
        probe = std::make_unique<Probe>(*worker);
        expected = {"connected, owned by " + (owner != nullptr ? owner->name() : "nobody")};
        ASSERT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);
    }
    bool hearsExpected() {
        return testing::runUntil(
                   loop, [&] { return probe->events.size() >= expected.size(); },
                   std::chrono::seconds(10)) &&
               probe->events == expected;
    }

    testing::LogCapture log;
    testing::PrivateBusDaemon daemon;
    std::string address;
    VirtualRunLoop loop;
    std::unique_ptr<DBusWorker> worker;
    std::unique_ptr<Probe> probe;  // goes before the worker
    Events expected;
};

TEST_F(ServiceOwnerTest, FollowsTheNameAppearingChangingHandsAndLeaving) {
    ASSERT_NO_FATAL_FAILURE(connectWhileOwnedBy(nullptr));

    Peer first{address};
    first.connection->requestName(kName);
    expected.push_back("changed to " + first.name());
    ASSERT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);

    first.connection->releaseName(kName);
    expected.push_back("changed to nobody");
    ASSERT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);

    auto second = std::make_unique<Peer>(address);
    second->connection->requestName(kName);
    expected.push_back("changed to " + second->name());
    ASSERT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);

    // Its owner's connection ending frees the name.
    second.reset();
    expected.push_back("changed to nobody");
    EXPECT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);
}

TEST_F(ServiceOwnerTest, BelievesOnlyTheOwnerAndTakesChangesOnlyFromTheBusDaemon) {
    Peer owner{address};
    ASSERT_NO_FATAL_FAILURE(connectWhileOwnedBy(&owner));

    Peer impostor{address};
    impostor.ping(probe->uniqueName);
    // Believed, this would make the impostor's next signal the owner's.
    impostor.claimName(probe->uniqueName);
    impostor.ping(probe->uniqueName);
    expected.insert(expected.end(), {"ignored", "ignored"});
    ASSERT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);

    owner.ping(probe->uniqueName);
    expected.push_back("believed");
    EXPECT_TRUE(hearsExpected()) << ::testing::PrintToString(probe->events);
}

}  // namespace
}  // namespace corvane
