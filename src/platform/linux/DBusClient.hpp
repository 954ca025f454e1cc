#pragma once

#include <sdbus-c++/TypeTraits.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/DBusWorker.hpp"

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace corvane {

// One backend's handle on a DBusWorker: its signal matches, its proxies, the
// work it queues to the worker thread and the results it posts to the main
// loop.
//
// The proxies and match slots belong to the worker thread: they are made
// there, dropped there when the connection is lost, and dropped there when
// the client detaches, which cancels the replies still pending. After
// detach() returns nothing of this client runs again on either thread.
class DBusClient {
  public:
    // Called on the worker thread.
    class Listener {
      public:
        virtual ~Listener() = default;
        // A connection is open (again): the matches are installed, and
        // anything learnt over an earlier connection is stale.
        virtual void busConnected() = 0;
        // The bus cannot be reached, said once per outage: `lost` when an open
        // connection closed, else no connection could be made.
        virtual void busUnavailable(const std::string& reason, bool lost) = 0;
    };
    struct Match {
        std::string rule;
        std::function<void(sdbus::Message&)> handler;
    };

    DBusClient(DBusWorker& worker, Listener& listener, std::vector<Match> matches);
    ~DBusClient();
    DBusClient(const DBusClient&) = delete;
    DBusClient& operator=(const DBusClient&) = delete;

    // Starts hearing from the worker; the listener hears about the current
    // state of the bus first.
    void attach();
    // Drops the work still queued, runs `last` on the worker thread (the
    // connection still open, if it is) and forgets the proxies and matches.
    // Blocks until that is done. Main thread.
    void detach(std::function<void()> last = {});

    // Any thread. Work queued after detach() is dropped.
    void toBus(std::function<void()> work);
    // Any thread; the work runs on the main loop unless the client was
    // destroyed (or detached) first.
    void toMain(std::function<void()> work);

    // --- worker thread only ---
    bool connected() const { return connection_ != nullptr; }
    // Throws sdbus::Error while the bus is unreachable.
    sdbus::IProxy& proxy(const std::string& destination, const std::string& path);
    // Forgets the proxies, cancelling the calls still pending on them.
    void dropProxies();

  private:
    friend class DBusWorker;
    void opened(sdbus::IConnection& connection);
    void closed();

    DBusWorker& worker_;
    Listener& listener_;
    std::vector<Match> matches_;
    std::atomic<bool> attached_{false};
    // Main thread: set while attached, checked before every posted result runs.
    std::shared_ptr<bool> alive_;

    // Worker thread only.
    sdbus::IConnection* connection_ = nullptr;
    std::vector<sdbus::Slot> slots_;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<sdbus::IProxy>> proxies_;
};

}  // namespace corvane
