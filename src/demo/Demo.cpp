#include "demo/Demo.hpp"

#include <algorithm>
#include <cstdio>

#include "app/Application.hpp"
#include "demo/AwaitedHttpTransport.hpp"
#include "demo/EmbeddedReferenceService.hpp"
#include "events/NotificationNames.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
#include "platform/linux/ScratchFolder.hpp"
#include "platform/sim/SimPhone.hpp"
#include "platform/sim/SimPlatform.hpp"
#include "support/Log.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {

namespace {

constexpr const char* kOwnerName = "Ana";
constexpr const char* kOwnerEmail = "ana@demo.corvane.invalid";
constexpr const char* kOwnerPassword = "paseo&vuelta=+1";
constexpr const char* kPhoneServiceUUID = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";

std::string formatted(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Everything the demo runs on, in construction order: virtual time, the
// reference service on loopback, the simulated platform (with the real
// single-instance rule and real HTTP), and the application itself.
class DemoWorld {
  public:
    DemoWorld(const std::filesystem::path& preferencesFolder, const std::string& serviceURL,
              const std::vector<std::string>& localeSettings)
        : curl(loop),
          http(curl, loop),
          sim(loop, loop),
          // A second demo ends the first; neither ever ends a real instance.
          instances(/*demoMode=*/true),
          storage(preferencesFolder),
          preferences(storage),
          app(Platform{loop, loop, sim.host, instances, sim.push, sim.shell, http, sim.identity,
                       sim.prompts, sim.bluetooth, sim.screen, sim.applications, sim.camera,
                       sim.wifi, sim.keychain},
              preferences, Localization::forLocale(localeSettings), ServiceEndpoint(serviceURL)) {}

    // Moves virtual time on while letting every HTTP reply land first.
    void advance(Duration d) {
        http.settle();
        loop.advance(d);
        http.settle();
    }

    VirtualRunLoop loop;
    CurlHttpTransport curl;
    AwaitedHttpTransport http;
    SimPlatform sim;
    ProcRunningInstances instances;
    JsonFilePreferencesStorage storage;
    PreferencesStore preferences;
    Application app;
};

// The owner creates an account from this desktop, as the login window
// does; the start sequence that a login runs then registers the desktop and
// starts the poll.
bool signUp(DemoWorld& w) {
    std::optional<AuthService::Outcome> outcome;
    w.app.createAccount(kOwnerName, kOwnerEmail, kOwnerPassword,
                        [&](AuthService::Outcome o) { outcome = std::move(o); });
    w.advance(Duration::zero());
    if (!outcome || !outcome->displayName) {
        logLine("Demo: no se pudo crear la cuenta -- " +
                (outcome ? outcome->errorMessage.value_or("") : std::string("sin respuesta")));
        return false;
    }
    logLine("Demo: cuenta creada y sesión iniciada -- " + *outcome->displayName);
    return true;
}

// The phone app logs into the same account, picks this desktop from the
// account's list and pairs with it; it leaves with the pair's shared secret.
std::optional<std::string> pairPhone(server::InProcessService& phoneSide) {
    const std::string token = phoneSide.phoneLogin(kOwnerEmail, kOwnerPassword);
    if (token.empty()) return std::nullopt;
    phoneSide.call("POST", "/mobile/register_device",
                   {{"ble_peripheral_uuid", kPhoneServiceUUID},
                    {"platform", "ios"},
                    {"device_model", "iPhone15,2"}},
                   token);
    const auto listed = phoneSide.call("GET", "/mobile/desktops", nullptr, token);
    if (!listed.is_object() || !listed.contains("desktops") || listed["desktops"].empty())
        return std::nullopt;
    const auto desktop = listed["desktops"][0].value("id", std::int64_t{0});
    const auto reply = phoneSide.call("POST", "/mobile/register_device",
                                      {{"ble_peripheral_uuid", kPhoneServiceUUID},
                                       {"platform", "ios"},
                                       {"device_model", "iPhone15,2"},
                                       {"pair_with_mac_device_id", desktop}},
                                      token);
    if (!reply.is_object() || !reply.contains("desktops")) return std::nullopt;
    for (const auto& paired : reply["desktops"]) {
        const std::string secret = paired.value("shared_secret", "");
        if (!secret.empty()) return secret;
    }
    return std::nullopt;
}

// The next polls name the phone: the radio starts scanning for it.
bool awaitTarget(DemoWorld& w, const BluetoothUuid& phone) {
    const MonoTime deadline = w.loop.now() + seconds(60);
    const auto scanningForPhone = [&] {
        const auto& services = w.sim.bluetooth.scannedServices();
        return w.sim.bluetooth.isScanning() &&
               std::find(services.begin(), services.end(), phone) != services.end();
    };
    while (!scanningForPhone()) {
        if (w.loop.now() > deadline) return false;
        w.advance(seconds(0.5));
    }
    return true;
}

}  // namespace

int Demo::run() {
    ScratchFolder scratch("corvane-demo");
    const auto folder =
        options_.preferencesFolder.empty() ? scratch.path() : options_.preferencesFolder;
    if (folder.empty()) {
        logLine("Demo: no se pudo crear una carpeta temporal para las preferencias");
        return 1;
    }
    EmbeddedReferenceService service;
    const auto serviceURL = service.baseURL();
    if (!serviceURL) {
        logLine("Demo: no se pudo abrir el servicio de referencia en loopback");
        return 1;
    }

    DemoWorld w(folder, *serviceURL, options_.localeSettings);
    const MonoTime start = w.loop.now();
    LogSink stamped([&](std::string_view line) {
        std::printf("%s%.*s\n", formatted("[%7.1f s] ", toSeconds(w.loop.now() - start)).c_str(),
                    static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
    });
    w.sim.push.token = Bytes(32, 0xc5);
    logLine("Demo: Corvane en hardware simulado; preferencias en " + folder.string());
    logLine("Demo: servicio de referencia en " + *serviceURL);
    w.app.launch();
    w.loop.runUntilIdle();

    if (!signUp(w)) return 1;
    NotificationCenter& center = w.app.notificationCenter();
    auto transitions = center.subscribe(notification::proximityChanged, [&](const Notification& n) {
        const auto state = n.payload.stateValue(payload::state);
        if (!state) return;
        std::string line = "Demo: proximidad -> " + w.app.localization().text(displayKey(state));
        if (auto rssi = n.payload.doubleValue(payload::rssi))
            line += formatted(" -- %.1f dBm", *rssi);
        logLine(line);
    });

    const auto sharedSecret = pairPhone(service.phoneSide());
    if (!sharedSecret) {
        logLine("Demo: el teléfono simulado no pudo emparejarse con el servicio");
        return 1;
    }
    logLine("Demo: teléfono simulado registrado y emparejado con este equipo");
    const BluetoothUuid phoneService = *BluetoothUuid::parse(kPhoneServiceUUID);
    SimPhone phone(w.sim.bluetooth, w.loop, w.loop, "demo-phone", phoneService, *sharedSecret);
    if (!awaitTarget(w, phoneService)) {
        logLine("Demo: la configuración del servicio no llegó");
        return 1;
    }
    logLine(std::string("Demo: configuración recibida -- el teléfono ") + kPhoneServiceUUID +
            " es el objetivo");

    MonoTime lastHeard = w.loop.now();
    auto readings = center.subscribe(notification::rssiUpdated,
                                     [&](const Notification&) { lastHeard = w.loop.now(); });
    auto lost = center.subscribe(notification::peripheralLost, [&](const Notification&) {
        logLine("Demo: teléfono perdido -- " +
                formatted("%.1f s sin anuncios", toSeconds(w.loop.now() - lastHeard)));
    });
    // Back near after being away, the phone is asked for its rotating code.
    auto verified = center.subscribe(notification::authCheckCompleted, [&](const Notification& n) {
        const bool ok = n.payload.boolValue(payload::authenticated).value_or(false);
        logLine(ok ? std::string("Demo: móvil verificado -- código rotatorio correcto")
                   : "Demo: verificación fallida -- " +
                         std::string(n.payload.stringValue(payload::reason).value_or("")));
    });

    RssiScript script = RssiScript::walkAwayAndBack();
    const Duration walkLength = script.totalLength();
    phone.play(std::move(script), seconds(0.5));
    std::string lastLabel;
    const MonoTime walkStart = w.loop.now();
    while (w.loop.now() - walkStart < walkLength) {
        if (const auto* segment = phone.currentSegment(); segment && segment->label != lastLabel) {
            lastLabel = segment->label;
            logLine("Demo: el teléfono está " + lastLabel);
        }
        w.advance(seconds(0.5));
    }
    logLine("Demo: fin");
    return 0;
}

}  // namespace corvane
