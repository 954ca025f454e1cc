#include "demo/Demo.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/Application.hpp"
#include "app/NotificationNames.hpp"
#include "app/SettingsKeys.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
#include "platform/sim/SimPhone.hpp"
#include "platform/sim/SimPlatform.hpp"
#include "support/Log.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {

namespace {

std::string stamp(const VirtualRunLoop& loop, MonoTime start) {
    char text[32];
    std::snprintf(text, sizeof text, "[%7.1f s] ", toSeconds(loop.now() - start));
    return text;
}

std::string dbm(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBm", value);
    return text;
}

// A folder that lives as long as the demo, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-demo-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

int Demo::run() {
    VirtualRunLoop loop;
    const MonoTime start = loop.now();
    LogSink sink([&](std::string_view line) {
        std::printf("%s%.*s\n", stamp(loop, start).c_str(), static_cast<int>(line.size()),
                    line.data());
        std::fflush(stdout);
    });

    ScratchFolder scratch;
    const auto folder = options_.preferencesFolder.empty() ? scratch.path()
                                                           : options_.preferencesFolder;
    if (folder.empty()) {
        logLine("Demo: no se pudo crear una carpeta temporal para las preferencias");
        return 1;
    }

    SimPlatform sim(loop, loop);
    sim.push.token = Bytes(32, 0xc5);
    // The single-instance rule runs for real: a second demo ends the first,
    // and neither ever ends a real instance.
    ProcRunningInstances instances(/*demoMode=*/true);
    Platform platform{loop,     loop,      sim.host, instances,  sim.push,
                      sim.shell, sim.http, sim.identity, sim.prompts, sim.bluetooth};
    PreferencesStore preferences(folder);
    Application app(platform, preferences, Localization::forEnvironment());
    const Localization& text = app.localization();

    logLine("Demo: Corvane en hardware simulado; preferencias en " + folder.string());
    app.launch();
    loop.runUntilIdle();

    auto transitions = app.notificationCenter().subscribe(
        notification::proximityChanged, [&](const Notification& n) {
            const auto state = n.payload.stateValue(payload::state);
            if (!state) return;
            std::string line = "Demo: proximidad -> " + text.text(displayKey(state));
            if (auto rssi = n.payload.doubleValue(payload::rssi)) line += " -- " + dbm(*rssi);
            logLine(line);
        });

    // The paired phone, as the configuration service would hand it over.
    const std::string phoneService = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
    const std::string sharedSecret = "4c1f0e9a7b3d5c2e8f6a0b1d3c5e7f9a";
    SimPhone phone(sim.bluetooth, loop, loop, "demo-phone", *BluetoothUuid::parse(phoneService),
                   sharedSecret);
    BLECentralService& bluetooth = app.bluetooth();
    bluetooth.setAuthSharedSecretHex(sharedSecret);
    bluetooth.configure(phoneService, BLECentralService::defaultLockThreshold,
                        BLECentralService::defaultUnlockThreshold);

    MonoTime lastHeard = loop.now();
    auto readings = app.notificationCenter().subscribe(
        notification::rssiUpdated, [&](const Notification&) { lastHeard = loop.now(); });
    auto lost = app.notificationCenter().subscribe(
        notification::peripheralLost, [&](const Notification&) {
            char silence[64];
            std::snprintf(silence, sizeof silence, "%.1f s sin anuncios", toSeconds(loop.now() - lastHeard));
            logLine(std::string("Demo: teléfono perdido -- ") + silence);
        });
    // Back near after being away: make the phone prove itself, as the
    // auto-unlock controller does before typing the password.
    bool wasAway = false;
    auto verifier = app.notificationCenter().subscribe(
        notification::proximityChanged, [&](const Notification& n) {
            const auto state = n.payload.stateValue(payload::state);
            if (state == ProximityState::away || state == ProximityState::lost) wasAway = true;
            if (state != ProximityState::near || !wasAway) return;
            wasAway = false;
            loop.post([&] {
                logLine("Demo: de vuelta; se pide el código rotatorio al móvil");
                bluetooth.verifyRotatingCode([](bool ok, std::optional<std::string> reason) {
                    logLine(ok ? std::string("Demo: móvil verificado -- código rotatorio correcto")
                               : "Demo: verificación fallida -- " + reason.value_or(""));
                });
            });
        });

    RssiScript script = RssiScript::walkAwayAndBack();
    const Duration walkLength = script.totalLength();
    phone.play(std::move(script), seconds(0.5));
    std::string lastLabel;
    const MonoTime walkStart = loop.now();
    while (loop.now() - walkStart < walkLength) {
        if (const auto* segment = phone.currentSegment(); segment && segment->label != lastLabel) {
            lastLabel = segment->label;
            logLine("Demo: el teléfono está " + lastLabel);
        }
        loop.advance(seconds(0.5));
    }
    logLine("Demo: fin");
    return 0;
}

}  // namespace corvane
