#include "demo/Demo.hpp"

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
                       sim.prompts, sim.bluetooth},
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

// The owner creates an account from this desktop; the start sequence that a
// login runs then registers the desktop and starts the poll.
bool signUp(DemoWorld& w) {
    std::optional<AuthService::Outcome> outcome;
    w.app.auth().registerAccount(kOwnerName, kOwnerEmail, kOwnerPassword,
                                 [&](AuthService::Outcome o) { outcome = std::move(o); });
    w.http.settle();
    if (!outcome || !outcome->displayName) {
        logLine("Demo: no se pudo crear la cuenta -- " +
                (outcome ? outcome->errorMessage.value_or("") : std::string("sin respuesta")));
        return false;
    }
    logLine("Demo: cuenta creada y sesión iniciada -- " + *outcome->displayName);
    w.app.lifecycle().start(w.app.delegate().targetType);
    w.advance(Duration::zero());
    return true;
}

// The phone app logs into the same account, registers itself and pairs with
// this desktop; it leaves with the pair's shared secret.
std::optional<std::string> pairPhone(DemoWorld& w, server::InProcessService& phoneSide) {
    const std::string token = phoneSide.phoneLogin(kOwnerEmail, kOwnerPassword);
    const auto reply =
        phoneSide.call("POST", "/mobile/register_device",
                       {{"ble_peripheral_uuid", kPhoneServiceUUID},
                        {"platform", "ios"},
                        {"device_model", "iPhone15,2"},
                        {"pair_with_mac_device_id", w.app.configService().macDeviceId()}},
                       token);
    if (token.empty() || !reply.is_object() || !reply.contains("desktops")) return std::nullopt;
    for (const auto& desktop : reply["desktops"]) {
        const std::string secret = desktop.value("shared_secret", "");
        if (!secret.empty()) return secret;
    }
    return std::nullopt;
}

// The next polls name the phone and bring the secret to the central.
bool awaitTarget(DemoWorld& w) {
    const BLECentralService& bluetooth = w.app.bluetooth();
    const MonoTime deadline = w.loop.now() + seconds(60);
    while (!bluetooth.targetPeripheralUUID() || !bluetooth.hasAuthSharedSecret()) {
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

    const auto sharedSecret = pairPhone(w, service.phoneSide());
    if (!sharedSecret) {
        logLine("Demo: el teléfono simulado no pudo emparejarse con el servicio");
        return 1;
    }
    logLine("Demo: teléfono simulado registrado y emparejado con este equipo");
    SimPhone phone(w.sim.bluetooth, w.loop, w.loop, "demo-phone",
                   *BluetoothUuid::parse(kPhoneServiceUUID), *sharedSecret);
    if (!awaitTarget(w)) {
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
    // Back near after being away: make the phone prove itself, as the
    // auto-unlock controller does before typing the password.
    bool wasAway = false;
    auto verifier = center.subscribe(notification::proximityChanged, [&](const Notification& n) {
        const auto state = n.payload.stateValue(payload::state);
        if (state == ProximityState::away || state == ProximityState::lost) wasAway = true;
        if (state != ProximityState::near || !wasAway) return;
        wasAway = false;
        w.loop.post([&] {
            logLine("Demo: de vuelta; se pide el código rotatorio al móvil");
            w.app.bluetooth().verifyRotatingCode([](bool ok, std::optional<std::string> reason) {
                logLine(ok ? std::string("Demo: móvil verificado -- código rotatorio correcto")
                           : "Demo: verificación fallida -- " + reason.value_or(""));
            });
        });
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
