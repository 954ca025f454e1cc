#include "platform/qt/QtRunLoop.hpp"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>

namespace corvane {

QtRunLoop::QtRunLoop() = default;
QtRunLoop::~QtRunLoop() = default;

void QtRunLoop::post(Task task) {
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

Timer QtRunLoop::schedule(Duration delay, Task task) {
    return start(delay, false, std::move(task));
}

Timer QtRunLoop::scheduleRepeating(Duration interval, Task task) {
    return start(interval, true, std::move(task));
}

Timer QtRunLoop::start(Duration delay, bool repeating, Task task) {
    auto state = std::make_shared<TimerState>();
    state->repeating = repeating;
    auto* timer = new QTimer(&context_);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    timer->setInterval(static_cast<int>(std::clamp<long long>(ms, repeating ? 1 : 0, INT32_MAX)));
    // A cancelled timer is noticed at its next firing and removed then.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, task = std::move(task)] {
        if (state->cancelled) {
            timer->deleteLater();
            return;
        }
        if (!state->repeating) {
            state->fired = true;
            timer->deleteLater();
        }
        task();
    });
    timer->start();
    return Timer(std::move(state));
}

}  // namespace corvane
