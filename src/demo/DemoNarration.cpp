/*
 * Turns application notifications into demo narration log lines. The constructor subscribes to
 * proximity changes, RSSI readings, peripheral loss and auth-check results, and observes the
 * screen's lock state. Each handle is kept in a member, tying the listeners to this object. Only
 * the RSSI subscription writes no line: it just refreshes lastHeard_ for the loss message.
 */
#include "demo/DemoNarration.hpp"

#include <cstdio>
#include <string>

#include "events/NotificationNames.hpp"
#include "events/ProximityState.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

// Formats one number into a 48-byte buffer; snprintf truncates anything longer rather than
// overrunning.
std::string formatted(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

DemoNarration::DemoNarration(NotificationCenter& center, const Clock& clock, ScreenSession& screen,
                             const Localization& localization)
    : clock_(clock), lastHeard_(clock.now()) {
    transitions_ =
        center.subscribe(notification::proximityChanged, [&localization](const Notification& n) {
            const auto state = n.payload.stateValue(payload::state);
            if (!state) return;
            std::string line = "Demo: proximidad -> " + localization.text(displayKey(state));
            if (auto rssi = n.payload.doubleValue(payload::rssi))
                line += formatted(" -- %.1f dBm", *rssi);
            logLine(line);
        });
    readings_ = center.subscribe(notification::rssiUpdated,
                                 [this](const Notification&) { lastHeard_ = clock_.now(); });
    lost_ = center.subscribe(notification::peripheralLost, [this](const Notification&) {
        // Measures the time since the last RSSI reading, or since construction if none came. A
        // last reading at 10.0 s and a loss at 13.5 s print 3.5 s.
        logLine("Demo: teléfono perdido -- " +
                formatted("%.1f s sin anuncios", toSeconds(clock_.now() - lastHeard_)));
    });
    // Back near after being away, the phone is asked for its rotating code.
    verified_ = center.subscribe(notification::authCheckCompleted, [](const Notification& n) {
        // A missing authenticated flag counts as a failure; a missing reason leaves the text after
        // the dash empty.
        const bool ok = n.payload.boolValue(payload::authenticated).value_or(false);
        logLine(ok ? std::string("Demo: móvil verificado -- código rotatorio correcto")
                   : "Demo: verificación fallida -- " +
                         std::string(n.payload.stringValue(payload::reason).value_or("")));
    });
    screen_ = screen.observeLockState([](bool locked) {
        logLine(locked ? "Demo: la sesión simulada muestra la pantalla de bloqueo"
                       : "Demo: la sesión simulada vuelve al escritorio");
    });
}

}  // namespace corvane
