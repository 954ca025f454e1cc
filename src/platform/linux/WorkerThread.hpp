#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace corvane {

// One thread for blocking reads (a walk over /proc, say) that must not hold
// up the main loop. Jobs run one after another in the order given; the
// thread starts with the first job, so an owner that is never asked costs
// no thread. Destroying the worker drops the jobs still queued and waits for
// the one running, so a job may use its owner as long as the owner declares
// the worker after everything the jobs touch.
class WorkerThread {
  public:
    using Job = std::function<void()>;

    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    void submit(Job job);

  private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::jthread thread_;  // last: stopped and joined before the queue goes
};

}  // namespace corvane
