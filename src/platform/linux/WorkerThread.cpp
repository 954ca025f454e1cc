#include "platform/linux/WorkerThread.hpp"

#include <pthread.h>

namespace corvane {

WorkerThread::~WorkerThread() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

void WorkerThread::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
        }
    }
    wake_.notify_one();
}

void WorkerThread::run(std::stop_token stop) {
    // Told apart from the main thread, which carries the program's name.
    pthread_setname_np(pthread_self(), "corvane-worker");
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (stop.stop_requested()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace corvane
