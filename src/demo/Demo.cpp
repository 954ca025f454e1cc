#include "demo/Demo.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/Application.hpp"
#include "app/NotificationNames.hpp"
#include "app/SettingsKeys.hpp"
#include "demo/DemoProximityFeed.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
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
                      sim.shell, sim.http, sim.identity, sim.prompts};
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

    RssiScript script = RssiScript::walkAwayAndBack();
    std::string lastLabel;
    DemoProximityFeed feed(loop, loop, app.notificationCenter(), script, seconds(0.5));
    feed.start();
    const MonoTime walkStart = loop.now();
    while (loop.now() - walkStart < feed.length()) {
        if (const auto* segment = script.segmentAt(loop.now() - walkStart);
            segment && segment->label != lastLabel) {
            lastLabel = segment->label;
            logLine("Demo: el teléfono está " + lastLabel);
        }
        loop.advance(seconds(0.5));
    }
    logLine("Demo: fin");
    return 0;
}

}  // namespace corvane
