#include "platform/linux/LogindScreenSession.hpp"

#include <array>
#include <memory>
#include <utility>

namespace corvane {

namespace {

// Gathers the two buses' answers to one query; answers once both are in.
struct LockedQuery {
    explicit LockedQuery(ScreenSession::LockedAnswer answer) : answer(std::move(answer)) {}

    void heard(std::size_t index, std::optional<bool> locked) {
        states[index] = locked;
        if (--pending == 0) answer(LockStateSources::combine(states));
    }

    ScreenSession::LockedAnswer answer;
    std::array<std::optional<bool>, 2> states{};
    int pending = 2;
};

}  // namespace

LogindScreenSession::LogindScreenSession(DBusWorker& systemBus, DBusWorker& sessionBus,
                                         LogindSession::Facts facts)
    : logind_(systemBus, std::move(facts), *this), savers_(sessionBus, *this) {}

void LogindScreenSession::lock(Completion completion) {
    logind_.call("Lock", std::move(completion));
}

void LogindScreenSession::unlock(Completion completion) {
    logind_.call("Unlock", std::move(completion));
}

void LogindScreenSession::queryLocked(LockedAnswer answer) {
    auto query = std::make_shared<LockedQuery>(std::move(answer));
    logind_.readHint([query](std::optional<bool> locked) { query->heard(0, locked); });
    savers_.readActive([query](std::optional<bool> active) { query->heard(1, active); });
}

Connection LogindScreenSession::observeLockState(LockStateObserver observer) {
    return changed_.connect(std::move(observer));
}

void LogindScreenSession::lockStateRead(LockStateSources::Source source,
                                        std::optional<bool> locked) {
    sources_.read(source, locked);
}

void LogindScreenSession::lockStateSignalled(LockStateSources::Source source, bool locked) {
    if (const auto changed = sources_.signalled(source, locked)) changed_.emit(*changed);
}

}  // namespace corvane
