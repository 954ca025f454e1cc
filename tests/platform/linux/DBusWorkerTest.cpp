#include <gtest/gtest.h>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/DBusClient.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/PrivateBusDaemon.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

constexpr const char* kDBus = "org.freedesktop.DBus";
constexpr const char* kDBusPath = "/org/freedesktop/DBus";
constexpr const char* kPeerName = "org.corvane.WorkerPeer";
constexpr const char* kPeerPath = "/org/corvane/WorkerPeer";
constexpr const char* kPeerInterface = "org.corvane.WorkerPeer";
constexpr const char* kDisconnected = "org.freedesktop.DBus.Error.Disconnected";

// One backend as the worker sees it: everything it hears reaches `events` in
// order, on the main loop.
class Probe final : public DBusClient::Listener {
  public:
    // With `watched`, it also hears that name appear on the bus.
    explicit Probe(DBusWorker& worker, const std::string& watched = {})
        : client(worker, *this, matchesFor(watched)) {
        client.attach();
    }

    void busConnected() override { post("connected"); }
    void busUnavailable(const std::string&, bool lost) override { post(lost ? "lost" : "missing"); }

    // Asks the bus daemon for its id; hears "answered" or the error's name.
    void askBus() {
        client.toBus([this] {
            try {
                std::string id;
                client.proxy(kDBus, kDBusPath)
                    .callMethod("GetId")
                    .onInterface(kDBus)
                    .storeResultsTo(id);
                post(id.empty() ? "empty id" : "answered");
            } catch (const sdbus::Error& error) {
                post(error.getName());
            }
        });
    }
    // Hears the connection's unique name.
    void askWhoAmI() {
        client.toBus([this] {
            post("me " + client.proxy(kDBus, kDBusPath).getConnection().getUniqueName());
        });
    }

    void post(std::string event) {
        client.toMain([this, event = std::move(event)] { events.push_back(event); });
    }

    Events events;
    DBusClient client;

  private:
    std::vector<DBusClient::Match> matchesFor(const std::string& watched) {
        if (watched.empty()) return {};
        return {
            {"type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
             "member='NameOwnerChanged',arg0='" +
                 watched + "'",
             [this](sdbus::Message& message) {
                 std::string name, oldOwner, newOwner;
                 message >> name >> oldOwner >> newOwner;
                 post(newOwner.empty() ? "gone " + name : "appeared " + name);
             }}};
    }
};

// The other end: a connection of the test's own that owns kPeerName and
// answers Echo once its event loop runs.
struct Peer {
    explicit Peer(const std::string& address)
        : connection(sdbus::createSessionBusConnectionWithAddress(address)),
          object(sdbus::createObject(*connection, kPeerPath)) {
        object->registerMethod("Echo")
            .onInterface(kPeerInterface)
            .implementedAs([this](const std::string& text) {
                ++answered;
                return text;
            });
        object->finishRegistration();
        connection->requestName(kPeerName);
    }
    void serve() { connection->enterEventLoopAsync(); }

    std::atomic<int> answered{0};
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
};

class DBusWorkerTest : public ::testing::Test {
  protected:
    // Runs what the worker posts until `done` holds (real time, bounded).
    template <typename Predicate>
    bool pumpUntil(Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.waitForPosted(50ms);
        }
        return true;
    }
    bool hears(const Probe& probe, const Events& expected) {
        return pumpUntil([&] { return probe.events.size() >= expected.size(); }) &&
               probe.events == expected;
    }

    testing::LogCapture log;
    testing::TempFolder folder;
    testing::PrivateBusDaemon daemon;
    VirtualRunLoop loop;
};

TEST_F(DBusWorkerTest, ClientsShareOneConnectionAndEachHearsItsOwnSignalsAndReplies) {
    const std::string address = daemon.start();
    ASSERT_FALSE(address.empty());
    DBusWorker worker{loop, address};

    Probe watcher{worker, kPeerName};
    ASSERT_TRUE(hears(watcher, {"connected"})) << ::testing::PrintToString(watcher.events);
    watcher.askBus();
    ASSERT_TRUE(hears(watcher, {"connected", "answered"}));

    // Attached while the connection is open: it hears so at once.
    Probe other{worker};
    ASSERT_TRUE(hears(other, {"connected"}));
    watcher.askWhoAmI();
    other.askWhoAmI();
    ASSERT_TRUE(pumpUntil([&] { return watcher.events.size() == 3 && other.events.size() == 2; }));
    EXPECT_EQ(watcher.events[2], other.events[1]);

    Peer peer{address};
    ASSERT_TRUE(hears(watcher, {"connected", "answered", watcher.events[2],
                                std::string("appeared ") + kPeerName}));

    watcher.client.toBus([&watcher] {
        watcher.client.proxy(kDBus, kDBusPath)
            .callMethodAsync("NameHasOwner")
            .onInterface(kDBus)
            .withArguments(std::string(kPeerName))
            .uponReplyInvoke([&watcher](const sdbus::Error* error, bool owned) {
                watcher.post(error != nullptr ? error->getName() : owned ? "owned" : "not owned");
            });
    });
    ASSERT_TRUE(pumpUntil([&] { return watcher.events.size() == 5; }));
    EXPECT_EQ(watcher.events[4], "owned");

    // The signal went to the client that asked for it only.
    other.askBus();
    EXPECT_TRUE(hears(other, {"connected", other.events[1], "answered"}));
}

// The one test of the bus going away: missing at first, there, gone, back.
TEST_F(DBusWorkerTest, ClientsHearTheBusMissingLostAndBackAndTheirMatchesComeBackWithIt) {
    const std::string socket = (folder / "bus").string();
    const std::string address = "unix:path=" + socket;
    DBusWorker worker{loop, address};

    Probe watcher{worker, kPeerName};
    ASSERT_TRUE(hears(watcher, {"missing"}));
    watcher.askBus();  // fails at once rather than waiting for the bus
    ASSERT_TRUE(hears(watcher, {"missing", kDisconnected}));

    ASSERT_FALSE(daemon.start(address).empty());
    ASSERT_TRUE(hears(watcher, {"missing", kDisconnected, "connected"}));

    daemon.stop();
    ASSERT_TRUE(hears(watcher, {"missing", kDisconnected, "connected", "lost"}));
    watcher.askBus();
    ASSERT_TRUE(hears(watcher, {"missing", kDisconnected, "connected", "lost", kDisconnected}));

    ::unlink(socket.c_str());
    ASSERT_FALSE(daemon.start(address).empty());
    // Once per outage: the failed attempts while it was gone said nothing more.
    ASSERT_TRUE(hears(watcher,
                      {"missing", kDisconnected, "connected", "lost", kDisconnected, "connected"}));

    Peer peer{address};
    ASSERT_TRUE(hears(watcher, {"missing", kDisconnected, "connected", "lost", kDisconnected,
                                "connected", std::string("appeared ") + kPeerName}));
    watcher.askBus();
    EXPECT_TRUE(pumpUntil([&] { return watcher.events.size() == 8; }));
    EXPECT_EQ(watcher.events.back(), "answered");
}

// Detaching (a backend being destroyed) with work queued and calls pending:
// none of it runs afterwards, on either thread.
TEST_F(DBusWorkerTest, NothingOfADetachedClientRunsAfterwards) {
    const std::string address = daemon.start();
    ASSERT_FALSE(address.empty());
    DBusWorker worker{loop, address};
    Peer peer{address};  // not answering yet
    Probe holder{worker};
    auto probe = std::make_unique<Probe>(worker);
    ASSERT_TRUE(hears(*probe, {"connected"}));
    ASSERT_TRUE(hears(holder, {"connected"}));

    std::atomic<bool> gone{false};
    std::atomic<int> replies{0}, queuedRan{0};
    int postedRunAfter = 0;  // main thread

    // Calls waiting for the peer, and results posted but not yet run.
    constexpr int kPending = 3;
    std::promise<void> issued;
    probe->client.toBus([&, client = &probe->client] {
        for (int i = 0; i < kPending; ++i) {
            client->proxy(kPeerName, kPeerPath)
                .callMethodAsync("Echo")
                .onInterface(kPeerInterface)
                .withArguments(std::string("pending"))
                .uponReplyInvoke([&](const sdbus::Error*, const std::string&) { ++replies; });
            client->toMain([&] {
                if (gone) ++postedRunAfter;
            });
        }
        issued.set_value();
    });
    issued.get_future().wait();

    // Work still queued: the worker is held until the queue lets go of it,
    // which only dropping that work does (bounded, should it never happen).
    std::promise<void> released;
    struct Key {
        explicit Key(std::promise<void>& promise) : released(promise) {}
        ~Key() { released.set_value(); }
        std::promise<void>& released;
    };
    holder.client.toBus([gate = released.get_future().share()] { gate.wait_for(10s); });
    {
        auto key = std::make_shared<Key>(released);
        for (int i = 0; i < 100; ++i) probe->client.toBus([key, &queuedRan] { ++queuedRan; });
    }
    probe->client.detach();
    gone = true;

    // The peer answers the pending calls, then a call of another client;
    // replies come back in order, so hearing the last means the others were
    // handled (and dropped).
    peer.serve();
    holder.client.toBus([&holder] {
        holder.client.proxy(kPeerName, kPeerPath)
            .callMethodAsync("Echo")
            .onInterface(kPeerInterface)
            .withArguments(std::string("after"))
            .uponReplyInvoke([&holder](const sdbus::Error* error, const std::string& echoed) {
                holder.post(error != nullptr ? error->getName() : echoed);
            });
    });
    ASSERT_TRUE(hears(holder, {"connected", "after"}));
    loop.runUntilIdle();

    EXPECT_EQ(peer.answered, kPending + 1);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(queuedRan, 0);
    EXPECT_EQ(postedRunAfter, 0);
    EXPECT_EQ(probe->events, (Events{"connected"}));
}

// Something listens at the address but never speaks D-Bus, so every attempt
// to reach the bus is one accepted connection, closed at once.
TEST_F(DBusWorkerTest, AMissingBusIsLookedForAboutOnceASecond) {
    const std::string path = (folder / "mute").string();
    DBusWorker worker{loop, "unix:path=" + path};
    struct Listener {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // First to go: attempts waiting to be accepted then fail at once.
        ~Listener() { ::close(fd); }
    } listener;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.fd, 16), 0);

    Probe probe{worker};
    int attempts = 0;
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        pollfd fd{listener.fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        if (::poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
        const int accepted = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) continue;
        ++attempts;
        ::close(accepted);
    }
    // At about 0, 1 and 2 seconds; a retry loop without a pause makes hundreds.
    EXPECT_GE(attempts, 2);
    EXPECT_LE(attempts, 5);
    EXPECT_TRUE(hears(probe, {"missing"}));
}

TEST_F(DBusWorkerTest, WorkThatThrowsIsLoggedAndTheWorkerGoesOn) {
    DBusWorker worker{loop, "unix:path=" + (folder / "nobody").string()};
    Probe probe{worker};
    ASSERT_TRUE(hears(probe, {"missing"}));

    probe.client.toBus([] { throw std::runtime_error("a backend's fault"); });
    probe.askBus();
    EXPECT_TRUE(hears(probe, {"missing", kDisconnected}));
    EXPECT_TRUE(log.contains("error no controlado -- a backend's fault"));
}

}  // namespace
}  // namespace corvane
