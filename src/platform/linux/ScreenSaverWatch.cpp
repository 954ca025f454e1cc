#include "platform/linux/ScreenSaverWatch.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/linux/DBusCalls.hpp"
#include "support/Log.hpp"

namespace corvane {

// Each interface is served under the name it is called by.
struct ScreenSaverWatch::Saver {
    LockStateSources::Source source;
    std::string name;
    std::vector<std::string> paths;  // in the order tried
};

const std::vector<ScreenSaverWatch::Saver>& ScreenSaverWatch::savers() {
    static const std::vector<Saver> known = {
        {LockStateSources::Source::freedesktopScreenSaver,
         "org.freedesktop.ScreenSaver",
         {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}},
        {LockStateSources::Source::gnomeScreenSaver,
         "org.gnome.ScreenSaver",
         {"/org/gnome/ScreenSaver"}},
    };
    return known;
}

std::vector<DBusClient::Match> ScreenSaverWatch::matches() {
    std::vector<DBusClient::Match> matches;
    for (const Saver& saver : savers()) {
        ServiceOwner& owner = owners_.try_emplace(saver.name, saver.name).first->second;
        matches.push_back(owner.watch([this, &saver] { onOwnerChanged(saver); }));
        matches.push_back(
            {"type='signal',sender='" + saver.name + "',interface='" + saver.name +
                 "',member='ActiveChanged'",
             [this, &saver](sdbus::Message& message) { onActiveChanged(saver, message); }});
    }
    return matches;
}

ScreenSaverWatch::ScreenSaverWatch(DBusWorker& sessionBus, LockStateListener& listener)
    : listener_(listener), bus_(sessionBus, *this, matches()) {
    bus_.attach();
}

ScreenSaverWatch::~ScreenSaverWatch() = default;

// --- main loop --------------------------------------------------------------

void ScreenSaverWatch::readActive(Answer answer) {
    bus_.toBus([this, answer = std::move(answer)] {
        std::vector<std::optional<bool>> states;
        for (const Saver& saver : savers()) states.push_back(activeOf(saver));
        bus_.toMain([answer, active = LockStateSources::combine(states)] { answer(active); });
    });
}

// --- D-Bus thread -----------------------------------------------------------

void ScreenSaverWatch::busConnected() {
    for (const Saver& saver : savers()) report(saver, activeOf(saver));
}

void ScreenSaverWatch::busUnavailable(const std::string& reason, bool lost) {
    logLine(std::string("ScreenSaverWatch: ") +
            (lost ? "se perdió la conexión con el bus de sesión" : "sin bus de sesión") +
            "; el estado de bloqueo sale solo de logind hasta que vuelva -- " + reason);
    for (auto& [name, owner] : owners_) owner.forget();
    for (const Saver& saver : savers()) report(saver, std::nullopt);
}

std::optional<bool> ScreenSaverWatch::activeOf(const Saver& saver) {
    try {
        if (!bus_.connected() || !owners_.at(saver.name).refresh(bus_)) return std::nullopt;
        for (const std::string& path : saver.paths) {
            try {
                bool active = false;
                bus_.proxy(saver.name, path)
                    .callMethod("GetActive")
                    .onInterface(saver.name)
                    .withTimeout(dbus::kCallTimeout)
                    .storeResultsTo(active);
                return active;
            } catch (const sdbus::Error&) {
                // Not served at this path: the next one may be.
            }
        }
    } catch (const sdbus::Error&) {
        // The bus went in between: nothing answers.
    }
    return std::nullopt;
}

void ScreenSaverWatch::onOwnerChanged(const Saver& saver) {
    // What the old owner said is void; a new one is asked.
    report(saver, owners_.at(saver.name).present() ? activeOf(saver) : std::nullopt);
}

void ScreenSaverWatch::onActiveChanged(const Saver& saver, sdbus::Message& message) {
    // Anyone on the bus could send it straight to us, to have the screen
    // taken for unlocked.
    if (!owners_.at(saver.name).sent(message)) return;
    bool active = false;
    message >> active;
    bus_.toMain(
        [this, source = saver.source, active] { listener_.lockStateSignalled(source, active); });
}

void ScreenSaverWatch::report(const Saver& saver, std::optional<bool> active) {
    bus_.toMain([this, source = saver.source, active] { listener_.lockStateRead(source, active); });
}

}  // namespace corvane
