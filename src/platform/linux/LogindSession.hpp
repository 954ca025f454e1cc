#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/DBusClient.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/LockStateListener.hpp"
#include "platform/linux/ServiceOwner.hpp"

namespace sdbus {
class Message;
}  // namespace sdbus

namespace corvane {

// This process's logind session on the system bus: finding it, locking and
// unlocking it, and its LockedHint.
//
// The session is looked up by our pid (GetSessionByPID), else by the
// XDG_SESSION_ID main read, else as the user's display session (GetUser,
// then its Display). The alias paths (/session/auto, /session/self) are
// never kept: logind emits no signal on them. The lookup is made again on
// every new connection, whenever logind gets a new owner, when a session
// appears while none is known, and before a request while none is known.
//
// Calls wait for their reply on the bus thread, bounded, so that every
// completion arrives even when the connection or logind goes in between.
class LogindSession final : private DBusClient::Listener {
  public:
    // The process facts the lookup needs, gathered by the caller.
    struct Facts {
        std::uint32_t pid = 0;
        std::uint32_t uid = 0;
        // XDG_SESSION_ID; none when unset or empty.
        std::optional<std::string> sessionId;

        static Facts ofThisProcess(std::optional<std::string> sessionId);
    };
    using Completion = std::function<void(std::optional<std::string> error)>;
    using HintAnswer = std::function<void(std::optional<bool> locked)>;

    LogindSession(DBusWorker& systemBus, Facts facts, LockStateListener& listener);
    ~LogindSession() override;
    LogindSession(const LogindSession&) = delete;
    LogindSession& operator=(const LogindSession&) = delete;

    // --- main loop ---
    // logind is on the bus and this process's session is known.
    bool reachable() const { return reachable_; }
    // Session.Lock / Session.Unlock; the completion runs on the main loop.
    void call(const std::string& method, Completion completion);
    // The session's LockedHint now, none when it cannot be read.
    void readHint(HintAnswer answer);

  private:
    void busConnected() override;
    void busUnavailable(const std::string& reason, bool lost) override;

    // --- D-Bus thread ---
    void lookUp();
    void forget();
    // The session's path, looked up again while none is known; empty when
    // there is none (logged once until one is found). A session found makes
    // logind reachable, its LockedHint then being the baseline.
    const std::string& session();
    std::optional<std::string> findSession();
    std::optional<bool> hintOf(const std::string& path);
    void onOwnerChanged();
    void onPropertiesChanged(sdbus::Message& message);
    void onSessionNew(sdbus::Message& message);
    void report(bool reachable, std::optional<bool> locked);

    const Facts facts_;
    LockStateListener& listener_;
    bool reachable_ = false;  // main loop

    // D-Bus thread.
    ServiceOwner logind_{"org.freedesktop.login1"};
    std::string path_;
    bool absenceLogged_ = false;
    bool noSessionLogged_ = false;

    // Last: it detaches before the state above goes.
    DBusClient bus_;
};

}  // namespace corvane
