#include "platform/qt/QtTerminationSignals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace corvane {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

QtTerminationSignals::QtTerminationSignals() {
    const sigset_t set = terminationSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0) {
        fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    }
}

QtTerminationSignals::~QtTerminationSignals() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void QtTerminationSignals::onSignal(std::function<void()> handler) {
    if (fd_ < 0) return;  // the signals keep their default action
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info;
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        if (handler_) handler_();
    });
}

}  // namespace corvane
