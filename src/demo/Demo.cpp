#include "demo/Demo.hpp"

#include <cstdio>
#include <cstdlib>

#include <thread>

#include "Router.hpp"
#include "app/Application.hpp"
#include "demo/AwaitedHttpTransport.hpp"
#include "http/HttpFrontEnd.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "storage/SqliteStorage.hpp"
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

// The reference service on a loopback port of its own, with a fresh
// in-memory database, for as long as the demo runs.
class EmbeddedService {
public:
    EmbeddedService()
        : router_(storage_, server::systemWallClock(), server::systemRandomSource(), options()),
          frontEnd_(router_, std::nullopt, 2, options().maxBodyBytes) {
        port_ = frontEnd_.bind("127.0.0.1", 0);
        if (port_) thread_ = std::thread([this] { frontEnd_.run(); });
    }
    ~EmbeddedService() {
        if (thread_.joinable()) {
            frontEnd_.stop();
            thread_.join();
        }
    }
    std::optional<std::string> baseURL() const {
        if (!port_) return std::nullopt;
        return "http://127.0.0.1:" + std::to_string(*port_) + "/api/v1";
    }
    // The companion app's side of the account, straight through the router.
    nlohmann::json phoneCall(const std::string& path, const nlohmann::json& body,
                             const std::string& token = {}) {
        auto request = *server::Request::fromTarget("POST", "/api/v1" + path, body.dump(),
                                                    "application/json");
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        return nlohmann::json::parse(router_.handle(request).body, nullptr, false);
    }

private:
    static server::RouterOptions options() {
        server::RouterOptions o;
        o.passwordCost = server::PasswordHasher::minimal();
        return o;
    }
    server::SqliteStorage storage_{":memory:"};
    server::Router router_;
    server::HttpFrontEnd frontEnd_;
    std::optional<int> port_;
    std::thread thread_;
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

    EmbeddedService service;
    const auto serviceURL = service.baseURL();
    if (!serviceURL) {
        logLine("Demo: no se pudo abrir el servicio de referencia en loopback");
        return 1;
    }
    CurlHttpTransport curl(loop);
    AwaitedHttpTransport http(curl, loop);

    SimPlatform sim(loop, loop);
    sim.push.token = Bytes(32, 0xc5);
    // The single-instance rule runs for real: a second demo ends the first,
    // and neither ever ends a real instance.
    ProcRunningInstances instances(/*demoMode=*/true);
    Platform platform{loop,     loop,      sim.host, instances,  sim.push,
                      sim.shell, http, sim.identity, sim.prompts, sim.bluetooth};
    PreferencesStore preferences(folder);
    Application app(platform, preferences, Localization::forEnvironment(),
                    ServiceEndpoint(*serviceURL));
    const Localization& text = app.localization();

    logLine("Demo: Corvane en hardware simulado; preferencias en " + folder.string());
    logLine("Demo: servicio de referencia en " + *serviceURL);
    app.launch();
    loop.runUntilIdle();

    // The owner creates an account from this desktop; the start sequence
    // that a login runs then registers the desktop and starts the poll.
    const std::string email = "ana@demo.corvane.invalid";
    const std::string password = "paseo&vuelta=+1";
    std::optional<AuthService::Outcome> signedUp;
    app.auth().registerAccount("Ana", email, password,
                               [&](AuthService::Outcome outcome) { signedUp = outcome; });
    http.settle();
    if (!signedUp || !signedUp->displayName) {
        logLine("Demo: no se pudo crear la cuenta -- " +
                (signedUp ? signedUp->errorMessage.value_or("") : std::string("sin respuesta")));
        return 1;
    }
    logLine("Demo: cuenta creada y sesión iniciada -- " + *signedUp->displayName);
    app.lifecycle().start(app.delegate().targetType);
    http.settle();
    loop.runUntilIdle();
    http.settle();

    auto transitions = app.notificationCenter().subscribe(
        notification::proximityChanged, [&](const Notification& n) {
            const auto state = n.payload.stateValue(payload::state);
            if (!state) return;
            std::string line = "Demo: proximidad -> " + text.text(displayKey(state));
            if (auto rssi = n.payload.doubleValue(payload::rssi)) line += " -- " + dbm(*rssi);
            logLine(line);
        });

    // The phone app logs into the same account, registers itself and pairs
    // with this desktop; it leaves with the shared secret of the pair.
    const std::string phoneService = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
    const auto phoneLogin = service.phoneCall("/mobile/login", {{"email", email}, {"password", password}});
    const std::string phoneToken = phoneLogin.value("token", "");
    const auto registration = service.phoneCall(
        "/mobile/register_device",
        {{"ble_peripheral_uuid", phoneService},
         {"platform", "ios"},
         {"device_model", "iPhone15,2"},
         {"pair_with_mac_device_id", app.configService().macDeviceId()}},
        phoneToken);
    std::string sharedSecret;
    if (registration.is_object() && registration.contains("desktops")) {
        for (const auto& desktop : registration["desktops"]) {
            if (desktop.value("shared_secret", "").empty()) continue;
            sharedSecret = desktop.value("shared_secret", "");
        }
    }
    if (phoneToken.empty() || sharedSecret.empty()) {
        logLine("Demo: el teléfono simulado no pudo emparejarse con el servicio");
        return 1;
    }
    logLine("Demo: teléfono simulado registrado y emparejado con este equipo");
    SimPhone phone(sim.bluetooth, loop, loop, "demo-phone", *BluetoothUuid::parse(phoneService),
                   sharedSecret);
    BLECentralService& bluetooth = app.bluetooth();
    // The next poll names the phone and brings the secret to the central.
    while (!bluetooth.targetPeripheralUUID() || !bluetooth.hasAuthSharedSecret()) {
        if (loop.now() - start > seconds(60)) {
            logLine("Demo: la configuración del servicio no llegó");
            return 1;
        }
        loop.advance(seconds(0.5));
        http.settle();
    }
    logLine("Demo: configuración recibida -- el teléfono " + phoneService + " es el objetivo");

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
        http.settle();
    }
    logLine("Demo: fin");
    return 0;
}

}  // namespace corvane
