#include "platform/linux/DBusWorker.hpp"

#include <poll.h>
#include <pthread.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/linux/DBusClient.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

// How long to wait before looking for a missing bus again.
constexpr std::chrono::milliseconds kRetryInterval{1000};
// The longest the thread sleeps in poll with nothing to wait for.
constexpr std::uint64_t kLongestPollMs = 60000;

std::uint64_t monotonicMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// sd-bus gives an absolute CLOCK_MONOTONIC deadline, or UINT64_MAX for none.
int pollTimeoutMs(std::uint64_t deadlineUsec) {
    if (deadlineUsec == UINT64_MAX) return -1;
    const std::uint64_t now = monotonicMicroseconds();
    if (deadlineUsec <= now) return 0;
    return static_cast<int>(
        std::min<std::uint64_t>((deadlineUsec - now + 999) / 1000, kLongestPollMs));
}

}  // namespace

DBusWorker::DBusWorker(RunLoop& loop, Bus bus)
    : loop_(loop), bus_(bus), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DBusWorker::DBusWorker(RunLoop& loop, std::string address)
    : loop_(loop),
      address_(std::move(address)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DBusWorker::~DBusWorker() {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    ::close(wakeFd_);
}

std::string DBusWorker::describe() const {
    if (!bus_) return "bus " + address_;
    return *bus_ == Bus::system ? "bus del sistema" : "bus de sesión";
}

void DBusWorker::guarded(const std::function<void()>& work) const {
    // A backend's fault must not end the thread every other backend on this
    // bus depends on (an exception leaving it would end the process).
    try {
        work();
    } catch (const std::exception& error) {
        logLine("DBusWorker (" + describe() + "): error no controlado -- " + error.what());
    }
}

// --- any thread -------------------------------------------------------------

void DBusWorker::startThread() {
    std::call_once(started_, [this] { thread_ = std::thread([this] { run(); }); });
}

bool DBusWorker::onWorkerThread() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void DBusWorker::wake() {
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        logLine("DBusWorker (" + describe() + "): no se pudo despertar el hilo de D-Bus");
    }
}

void DBusWorker::enqueue(const DBusClient* client, Work work) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{client, std::move(work)});
    }
    wake();
}

void DBusWorker::purge(const DBusClient* client) {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        const auto kept = std::stable_partition(
            jobs_.begin(), jobs_.end(), [client](const Job& job) { return job.client != client; });
        std::move(kept, jobs_.end(), std::back_inserter(dropped));
        jobs_.erase(kept, jobs_.end());
    }
    // What the dropped work holds is let go of here, outside the lock: it may
    // queue work of its own on the way out.
}

void DBusWorker::detach(DBusClient& client, Work last) {
    if (!thread_.joinable() || onWorkerThread()) {
        // Nothing else runs on the connection now.
        finishDetach(client, last);
        return;
    }
    purge(&client);
    bool finished = false;
    {
        std::lock_guard lock(mutex_);
        // Ahead of everything else: nothing more of this client runs anyway.
        jobs_.push_front(Job{nullptr, [this, &client, &finished, &last] {
                                 finishDetach(client, last);
                                 std::lock_guard lock(mutex_);
                                 finished = true;
                                 detached_.notify_all();
                             }});
    }
    wake();
    std::unique_lock lock(mutex_);
    detached_.wait(lock, [&finished] { return finished; });
}

// --- worker thread ----------------------------------------------------------

void DBusWorker::finishDetach(DBusClient& client, const Work& last) {
    purge(&client);
    if (last) guarded(last);
    // Work the client queued while it was finishing.
    purge(&client);
    client.closed();
    clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
}

void DBusWorker::run() {
    // Named so that a look at the process's threads tells which bus is busy.
    const char* name = "dbus-private";
    if (bus_) name = *bus_ == Bus::system ? "dbus-system" : "dbus-session";
    pthread_setname_np(pthread_self(), name);
    while (!stopping_) {
        if (!connection_ && std::chrono::steady_clock::now() >= nextAttempt_) connect();
        if (connection_) {
            pump();
            continue;
        }
        // Without a bus the work runs at once and fails (no proxy can be made).
        const auto untilRetry = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextAttempt_ - std::chrono::steady_clock::now());
        waitForWake(std::max(untilRetry, std::chrono::milliseconds(0)));
        runJobs();
    }
    closeConnection();
}

bool DBusWorker::connect() {
    try {
        if (!bus_) {
            connection_ = sdbus::createSessionBusConnectionWithAddress(address_);
        } else if (*bus_ == Bus::system) {
            connection_ = sdbus::createSystemBusConnection();
        } else {
            connection_ = sdbus::createSessionBusConnection();
        }
    } catch (const sdbus::Error& error) {
        connection_.reset();
        nextAttempt_ = std::chrono::steady_clock::now() + kRetryInterval;
        // Retried quietly: the clients hear once per outage.
        if (!outage_) {
            outage_ = Outage{error.getMessage(), false};
            for (DBusClient* client : clients_) reportOutage(*client);
        }
        return false;
    }
    outage_.reset();
    for (DBusClient* client : clients_) client->opened(*connection_);
    return true;
}

void DBusWorker::pump() {
    sdbus::IConnection::PollData poll;
    try {
        poll = connection_->getEventLoopPollData();
    } catch (const sdbus::Error& error) {
        // The connection is closed (the bus daemon went away).
        lose(error.getMessage());
        return;
    }
    pollfd fds[2] = {{poll.fd, poll.events, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(fds, 2, pollTimeoutMs(poll.timeout_usec));
    if ((fds[1].revents & POLLIN) != 0) drainWake();
    runJobs();
    guarded([this] {
        try {
            while (connection_->processPendingRequest()) {
            }
        } catch (const sdbus::Error& error) {
            logLine("DBusWorker (" + describe() + "): error de D-Bus -- " + error.getMessage());
        }
    });
}

void DBusWorker::waitForWake(std::chrono::milliseconds timeout) {
    pollfd fd{wakeFd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) > 0 && (fd.revents & POLLIN) != 0) {
        drainWake();
    }
}

void DBusWorker::drainWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto ignored = ::read(wakeFd_, &count, sizeof count);
}

void DBusWorker::runJobs() {
    while (!stopping_) {
        Work work;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return;
            work = std::move(jobs_.front().work);
            jobs_.pop_front();
        }
        guarded(work);
    }
}

void DBusWorker::attach(DBusClient& client) {
    clients_.push_back(&client);
    if (connection_) {
        client.opened(*connection_);
    } else if (outage_) {
        reportOutage(client);
    }
}

void DBusWorker::lose(const std::string& reason) {
    // Proxies and slots hold on to the connection: they go first.
    for (DBusClient* client : clients_) client->closed();
    connection_.reset();
    outage_ = Outage{reason, true};
    for (DBusClient* client : clients_) reportOutage(*client);
    // The bus may be back already (a restarted daemon).
    nextAttempt_ = std::chrono::steady_clock::now();
}

void DBusWorker::reportOutage(DBusClient& client) const {
    guarded([&] { client.listener_.busUnavailable(outage_->reason, outage_->lost); });
}

void DBusWorker::closeConnection() {
    for (DBusClient* client : clients_) client->closed();
    clients_.clear();
    connection_.reset();
}

}  // namespace corvane
