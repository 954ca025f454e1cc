#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// Run loop and clock for tests, scenarios and the headless demo. Time moves
// only when the owner advances it, and it moves instantly: due timers run in
// deadline order, and timers with the same deadline run in the order they
// were scheduled. Posted tasks run before any timer at the same instant.
//
// `post` is thread-safe, so an I/O thread (an HTTP worker, a D-Bus thread) can
// hand its results over; `waitForPosted` lets a test block in real time until
// such a result has arrived, then runs it on the calling thread.
class VirtualRunLoop final : public RunLoop, public Clock {
  public:
    // Wall time starts at an arbitrary but fixed instant so codes derived from
    // it are reproducible; tests that care set their own with setWallTime.
    VirtualRunLoop();

    void post(Task task) override;
    [[nodiscard]] Timer schedule(Duration delay, Task task) override;
    [[nodiscard]] Timer scheduleRepeating(Duration interval, Task task) override;

    MonoTime now() const override { return now_; }
    WallTime wallNow() const override { return wallBase_ + (now_ - monoBase_); }

    // Moves wall time to `t` without moving monotonic time.
    void setWallTime(WallTime t);

    // Runs everything posted and every timer due now, including work that
    // this work posts or schedules for now.
    void runUntilIdle();

    // Advances time by `d`, running every task and timer that falls due on
    // the way, each at its own instant.
    void advance(Duration d);
    void advanceSeconds(double s) { advance(seconds(s)); }

    // Blocks for up to `timeout` of real time until a task posted from
    // another thread is pending, then runs it (and everything due now).
    // Returns false on time-out.
    bool waitForPosted(std::chrono::milliseconds timeout);

    // Number of timers that may still fire.
    std::size_t activeTimerCount() const;

  private:
    struct Entry {
        MonoTime deadline;
        std::uint64_t sequence;
        Duration interval;  // zero for one-shot timers
        std::shared_ptr<TimerState> state;
        std::shared_ptr<Task> task;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
        }
    };

    Timer add(Duration delay, Duration interval, Task task);
    bool runPosted();
    bool runOneTimerDueBy(MonoTime limit);

    MonoTime monoBase_;
    MonoTime now_;
    WallTime wallBase_;
    std::uint64_t nextSequence_ = 0;
    std::vector<Entry> timers_;  // a heap ordered by Later

    mutable std::mutex postedMutex_;
    std::condition_variable postedCondition_;
    std::deque<Task> posted_;
};

}  // namespace corvane
