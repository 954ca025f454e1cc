#pragma once

#include "platform/ScreenSession.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/LockStateListener.hpp"
#include "platform/linux/LockStateSources.hpp"
#include "platform/linux/LogindSession.hpp"
#include "platform/linux/ScreenSaverWatch.hpp"

namespace corvane {

// The screen session on logind (system bus), with the desktop's screensaver
// interfaces (session bus) where the desktop does not maintain LockedHint.
//
// Locking and unlocking are logind's Session.Lock and Session.Unlock on this
// process's own session; the locked state combines LockedHint with the
// screensavers' GetActive as LockStateSources describes, both for a query
// and for the events. Watching starts at construction, so changes are heard
// from the start; the state found then, and again after a bus or a peer
// comes back, is the baseline, not an event. Nothing is reported for a
// source while its bus is gone.
//
// The lock service counts as reachable while logind is on the system bus and
// knows this process's session: without the session there is nothing it
// could lock for us.
class LogindScreenSession final : public ScreenSession, private LockStateListener {
  public:
    LogindScreenSession(DBusWorker& systemBus, DBusWorker& sessionBus, LogindSession::Facts facts);

    bool lockServiceReachable() const override { return logind_.reachable(); }
    void lock(Completion completion) override;
    void unlock(Completion completion) override;
    void queryLocked(LockedAnswer answer) override;
    Connection observeLockState(LockStateObserver observer) override;

  private:
    void lockStateRead(LockStateSources::Source source, std::optional<bool> locked) override;
    void lockStateSignalled(LockStateSources::Source source, bool locked) override;

    LockStateSources sources_;
    Signal<bool> changed_;
    // Last: they detach before the state above goes.
    LogindSession logind_;
    ScreenSaverWatch savers_;
};

}  // namespace corvane
