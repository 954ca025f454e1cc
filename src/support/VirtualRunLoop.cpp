#include "support/VirtualRunLoop.hpp"

#include <algorithm>

namespace corvane {

namespace {
// 2026-01-01T00:00:00Z: a fixed wall-clock start keeps runs reproducible.
constexpr std::chrono::seconds kDefaultWallStart{1767225600};
// Repeating timers need a positive period or advancing time would never end.
constexpr Duration kShortestInterval = std::chrono::milliseconds(1);
}  // namespace

VirtualRunLoop::VirtualRunLoop()
    : monoBase_(MonoTime{} + std::chrono::hours(1)),
      now_(monoBase_),
      wallBase_(WallTime{} + kDefaultWallStart) {}

void VirtualRunLoop::post(Task task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    postedCondition_.notify_all();
}

Timer VirtualRunLoop::schedule(Duration delay, Task task) {
    return add(delay, Duration::zero(), std::move(task));
}

Timer VirtualRunLoop::scheduleRepeating(Duration interval, Task task) {
    return add(interval, std::max(interval, kShortestInterval), std::move(task));
}

Timer VirtualRunLoop::add(Duration delay, Duration interval, Task task) {
    auto state = std::make_shared<TimerState>();
    state->repeating = interval > Duration::zero();
    timers_.push_back(Entry{now_ + std::max(delay, Duration::zero()), nextSequence_++, interval,
                            state, std::make_shared<Task>(std::move(task))});
    std::push_heap(timers_.begin(), timers_.end(), Later{});
    return Timer(std::move(state));
}

void VirtualRunLoop::setWallTime(WallTime t) {
    wallBase_ = t - (now_ - monoBase_);
}

bool VirtualRunLoop::runPosted() {
    bool ranAny = false;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty()) return ranAny;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
        ranAny = true;
    }
}

bool VirtualRunLoop::runOneTimerDueBy(MonoTime limit) {
    while (!timers_.empty()) {
        std::pop_heap(timers_.begin(), timers_.end(), Later{});
        Entry entry = std::move(timers_.back());
        timers_.pop_back();
        if (entry.state->cancelled) continue;
        if (entry.deadline > limit) {
            timers_.push_back(std::move(entry));
            std::push_heap(timers_.begin(), timers_.end(), Later{});
            return false;
        }
        now_ = std::max(now_, entry.deadline);
        if (entry.interval > Duration::zero()) {
            // Re-armed before it runs so that the task may cancel itself.
            Entry next = entry;
            next.deadline += entry.interval;
            next.sequence = nextSequence_++;
            timers_.push_back(std::move(next));
            std::push_heap(timers_.begin(), timers_.end(), Later{});
        } else {
            entry.state->fired = true;
        }
        (*entry.task)();
        return true;
    }
    return false;
}

void VirtualRunLoop::runUntilIdle() {
    while (runPosted() || runOneTimerDueBy(now_)) {
    }
}

void VirtualRunLoop::advance(Duration d) {
    const MonoTime target = now_ + std::max(d, Duration::zero());
    runPosted();
    while (runOneTimerDueBy(target)) {
        runPosted();
    }
    now_ = target;
    runUntilIdle();
}

bool VirtualRunLoop::waitForPosted(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(postedMutex_);
        if (!postedCondition_.wait_for(lock, timeout, [this] { return !posted_.empty(); })) {
            return false;
        }
    }
    runUntilIdle();
    return true;
}

std::size_t VirtualRunLoop::activeTimerCount() const {
    return static_cast<std::size_t>(std::count_if(
        timers_.begin(), timers_.end(), [](const Entry& e) { return !e.state->cancelled; }));
}

}  // namespace corvane
