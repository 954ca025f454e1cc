#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/RunLoop.hpp"

namespace sdbus {
class IConnection;
}  // namespace sdbus

namespace corvane {

class DBusClient;

// One connection to one D-Bus bus and the thread that serves it, shared by
// every backend that talks to that bus (one worker per bus per process).
//
// sd-bus connections are not thread-safe, so every use of the connection
// happens on the worker's own thread: backends reach it through a
// DBusClient, which queues work to this thread and posts results back to the
// main loop. The worker looks for the bus when the first client attaches,
// and again every second while the bus is missing or after it went away;
// each client hears when the connection opens and when it is lost.
//
// The worker must outlive its clients.
class DBusWorker {
  public:
    enum class Bus { system, session };

    DBusWorker(RunLoop& loop, Bus bus);
    // A bus at a given address (a private bus daemon). sdbus-c++ 1.2 leaks
    // a little memory on every failed attempt to reach such an address, so
    // the application itself uses the two buses above.
    DBusWorker(RunLoop& loop, std::string address);
    ~DBusWorker();
    DBusWorker(const DBusWorker&) = delete;
    DBusWorker& operator=(const DBusWorker&) = delete;

    RunLoop& loop() const { return loop_; }

  private:
    friend class DBusClient;
    using Work = std::function<void()>;
    struct Job {
        const DBusClient* client;
        Work work;
    };
    struct Outage {
        std::string reason;
        bool lost = false;  // an open connection closed (else none could be made)
    };

    // --- any thread ---
    std::string describe() const;
    // Runs work of a client, logging what it throws.
    void guarded(const std::function<void()>& work) const;
    void startThread();
    bool onWorkerThread() const;
    void wake();
    void enqueue(const DBusClient* client, Work work);
    // Drops the client's queued work, runs `last` on the worker thread and
    // forgets the client; returns once that is done.
    void detach(DBusClient& client, Work last);
    void purge(const DBusClient* client);

    // --- worker thread ---
    void run();
    bool connect();
    void pump();
    void waitForWake(std::chrono::milliseconds timeout);
    void drainWake();
    void runJobs();
    void attach(DBusClient& client);
    void finishDetach(DBusClient& client, const Work& last);
    void lose(const std::string& reason);
    void reportOutage(DBusClient& client) const;
    void closeConnection();

    RunLoop& loop_;
    std::optional<Bus> bus_;
    std::string address_;

    // Worker thread only.
    std::unique_ptr<sdbus::IConnection> connection_;
    std::optional<Outage> outage_;
    std::vector<DBusClient*> clients_;
    std::chrono::steady_clock::time_point nextAttempt_{};

    std::mutex mutex_;
    std::condition_variable detached_;
    std::deque<Job> jobs_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::once_flag started_;
    std::thread thread_;
};

}  // namespace corvane
