#include "platform/linux/LogindSession.hpp"

#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/linux/DBusCalls.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kUser = "org.freedesktop.login1.User";
constexpr const char* kLockedHint = "LockedHint";
constexpr LockStateSources::Source kSource = LockStateSources::Source::logindHint;

// logind answers for the caller on these, but emits nothing on them.
bool isAlias(const std::string& path) {
    for (const std::string suffix : {"/session/auto", "/session/self"}) {
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

LogindSession::Facts LogindSession::Facts::ofThisProcess(std::optional<std::string> sessionId) {
    if (sessionId && sessionId->empty()) sessionId.reset();
    return Facts{static_cast<std::uint32_t>(::getpid()), static_cast<std::uint32_t>(::getuid()),
                 std::move(sessionId)};
}

LogindSession::LogindSession(DBusWorker& systemBus, Facts facts, LockStateListener& listener)
    : facts_(std::move(facts)),
      listener_(listener),
      bus_(systemBus, *this,
           {logind_.watch([this] { onOwnerChanged(); }),
            {"type='signal',sender='org.freedesktop.login1',"
             "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
             "arg0='org.freedesktop.login1.Session'",
             [this](sdbus::Message& message) { onPropertiesChanged(message); }},
            {"type='signal',sender='org.freedesktop.login1',"
             "interface='org.freedesktop.login1.Manager',member='SessionNew'",
             [this](sdbus::Message& message) { onSessionNew(message); }}}) {
    bus_.attach();
}

LogindSession::~LogindSession() = default;

// --- main loop --------------------------------------------------------------

void LogindSession::call(const std::string& method, Completion completion) {
    bus_.toBus([this, method, completion = std::move(completion)] {
        std::optional<std::string> error;
        try {
            if (!bus_.connected()) {
                error = "sin conexión con el bus del sistema";
            } else if (!logind_.present()) {
                error = "logind no está en el bus del sistema";
            } else if (session().empty()) {
                error = "logind no conoce la sesión de este proceso";
            } else {
                bus_.proxy(kLogind, path_)
                    .callMethod(method)
                    .onInterface(kSession)
                    .withTimeout(dbus::kCallTimeout);
            }
        } catch (const sdbus::Error& failure) {
            error = dbus::errorText(failure);
        }
        bus_.toMain([completion, error] {
            if (completion) completion(error);
        });
    });
}

void LogindSession::readHint(HintAnswer answer) {
    bus_.toBus([this, answer = std::move(answer)] {
        std::optional<bool> locked;
        if (bus_.connected() && logind_.present() && !session().empty()) locked = hintOf(path_);
        bus_.toMain([answer, locked] { answer(locked); });
    });
}

// --- D-Bus thread -----------------------------------------------------------

void LogindSession::busConnected() {
    try {
        logind_.refresh(bus_);
    } catch (const sdbus::Error& error) {
        logLine("LogindSession: no se pudo saber si logind está en el bus -- " +
                error.getMessage());
    }
    lookUp();
}

void LogindSession::busUnavailable(const std::string& reason, bool lost) {
    logLine(std::string("LogindSession: ") +
            (lost ? "se perdió la conexión con el bus del sistema" : "sin bus del sistema") +
            "; no se puede bloquear la pantalla hasta que vuelva -- " + reason);
    forget();
    logind_.forget();
    // A new connection says again what it finds.
    absenceLogged_ = false;
    report(false, std::nullopt);
}

void LogindSession::forget() {
    bus_.dropProxies();
    path_.clear();
}

void LogindSession::lookUp() {
    path_.clear();
    if (!logind_.present()) {
        if (!absenceLogged_) {
            absenceLogged_ = true;
            logLine(
                "LogindSession: logind no está en el bus del sistema; no se puede bloquear la "
                "pantalla hasta que aparezca");
        }
        report(false, std::nullopt);
        return;
    }
    absenceLogged_ = false;
    if (session().empty()) report(false, std::nullopt);
}

const std::string& LogindSession::session() {
    if (!path_.empty()) return path_;
    if (auto found = findSession()) {
        path_ = *found;
        noSessionLogged_ = false;
        logLine("LogindSession: sesión de logind -- " + path_);
        // Found on a request as well as on a lookup: either way its state
        // now is the baseline.
        report(true, hintOf(path_));
    } else if (!noSessionLogged_) {
        noSessionLogged_ = true;
        logLine("LogindSession: logind no conoce ninguna sesión de este proceso (pid " +
                std::to_string(facts_.pid) + ", usuario " + std::to_string(facts_.uid) +
                "); no se puede bloquear la pantalla hasta que aparezca una");
    }
    return path_;
}

std::optional<std::string> LogindSession::findSession() {
    const auto fromManager = [this](const char* method, auto argument) -> std::string {
        sdbus::ObjectPath path;
        bus_.proxy(kLogind, kManagerPath)
            .callMethod(method)
            .onInterface(kManager)
            .withTimeout(dbus::kCallTimeout)
            .withArguments(argument)
            .storeResultsTo(path);
        return path;
    };
    const std::vector<std::function<std::string()>> ways = {
        [&] { return fromManager("GetSessionByPID", facts_.pid); },
        [&] { return facts_.sessionId ? fromManager("GetSession", *facts_.sessionId) : ""; },
        [&] {
            const auto display = dbus::property<sdbus::Struct<std::string, sdbus::ObjectPath>>(
                bus_, kLogind, fromManager("GetUser", facts_.uid), kUser, "Display");
            return std::string(std::get<1>(display));
        }};
    for (const auto& way : ways) {
        try {
            const std::string path = way();
            // A session is a path that answers for its LockedHint ("/" is none).
            if (path.empty() || path == "/" || isAlias(path)) continue;
            dbus::property<bool>(bus_, kLogind, path, kSession, kLockedHint);
            return path;
        } catch (const sdbus::Error&) {
            // Not found this way: the next one may.
        }
    }
    return std::nullopt;
}

std::optional<bool> LogindSession::hintOf(const std::string& path) {
    // Not logged: a query may ask this any number of times.
    try {
        return dbus::property<bool>(bus_, kLogind, path, kSession, kLockedHint);
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
}

void LogindSession::onOwnerChanged() {
    forget();
    if (!logind_.present()) logLine("LogindSession: logind ha salido del bus del sistema");
    // Logged just above, so not again until it is back.
    absenceLogged_ = !logind_.present();
    lookUp();
}

void LogindSession::onPropertiesChanged(sdbus::Message& message) {
    // A forged LockedHint would have us take the screen for unlocked.
    if (!logind_.sent(message)) return;
    if (path_.empty() || message.getPath() != path_) return;
    std::string interface;
    std::map<std::string, sdbus::Variant> changed;
    std::vector<std::string> invalidated;
    message >> interface >> changed >> invalidated;
    if (interface != kSession) return;

    std::optional<bool> locked;
    if (const auto found = changed.find(kLockedHint);
        found != changed.end() && found->second.containsValueOfType<bool>()) {
        locked = found->second.get<bool>();
    } else if (std::find(invalidated.begin(), invalidated.end(), kLockedHint) !=
               invalidated.end()) {
        locked = hintOf(path_);
    }
    if (locked) {
        bus_.toMain([this, value = *locked] { listener_.lockStateSignalled(kSource, value); });
    }
}

void LogindSession::onSessionNew(sdbus::Message& message) {
    if (!logind_.sent(message)) return;
    if (path_.empty() && logind_.present()) lookUp();
}

void LogindSession::report(bool reachable, std::optional<bool> locked) {
    bus_.toMain([this, reachable, locked] {
        reachable_ = reachable;
        listener_.lockStateRead(kSource, locked);
    });
}

}  // namespace corvane
