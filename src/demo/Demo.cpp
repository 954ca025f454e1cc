#include "demo/Demo.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/Application.hpp"
#include "demo/AwaitedHttpTransport.hpp"
#include "demo/DemoNarration.hpp"
#include "demo/DemoOwner.hpp"
#include "demo/DemoPhoneApp.hpp"
#include "demo/DemoStage.hpp"
#include "demo/StampedLog.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
#include "platform/sim/SimPhone.hpp"
#include "platform/sim/SimPlatform.hpp"
#include "support/Log.hpp"
#include "support/SecretText.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {

namespace {

// Typed by the owner on the phone to confirm what the desk guards.
constexpr const char* kClosePassword = "cierre de Ana 🔑";
// Typed on the simulated lock screen; the demo's test fails if it is ever
// printed.
constexpr const char* kSessionPassword = "ManzanaRoja42";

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
                       sim.wifi, sim.keychain, sim.keyboard},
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
    w.app.createAccount(DemoOwner::name, DemoOwner::email, DemoOwner::password,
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

using PairedPhone = DemoPhoneApp::Pairing;

// The phone app logs into the same account, picks this desktop from the
// account's list and pairs with it.
std::optional<PairedPhone> pairPhone(server::InProcessService& phoneSide) {
    DemoPhoneApp phoneApp(phoneSide);
    if (!phoneApp.logIn()) return std::nullopt;
    return phoneApp.pairWithListedDesktop();
}

// The lock status the phone app sees for this desktop.
std::string lockStatusSeenByPhone(server::InProcessService& phoneSide, const PairedPhone& phone) {
    const auto reply = phoneSide.call(
        "GET", "/mobile/desktop_status?mac_device_id=" + std::to_string(phone.desktopId), nullptr,
        phone.token);
    if (!reply.is_object() || !reply.contains("desktop")) return "?";
    return reply["desktop"].value("lock_status", "?");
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

// Plays `script` on the phone and follows it, logging what the phone does.
// `onSegment` hears each new segment's label as the phone starts it.
void walk(DemoWorld& w, SimPhone& phone, RssiScript script,
          const std::function<void(const std::string& label)>& onSegment = {}) {
    const Duration length = script.totalLength();
    phone.play(std::move(script), seconds(0.5));
    std::string lastLabel;
    const MonoTime start = w.loop.now();
    while (w.loop.now() - start < length) {
        if (const auto* segment = phone.currentSegment(); segment && segment->label != lastLabel) {
            lastLabel = segment->label;
            logLine("Demo: el teléfono está " + lastLabel);
            if (onSegment) onSegment(lastLabel);
        }
        w.advance(seconds(0.5));
    }
}

// The results the desktop reported for the phone's requests, newest first.
json::Value requestResults(server::InProcessService& phoneSide, const PairedPhone& phone) {
    const auto reply = phoneSide.call(
        "GET", "/mobile/request_results?mac_device_id=" + std::to_string(phone.desktopId), nullptr,
        phone.token);
    if (!reply.is_object() || !reply.contains("results")) return json::Value::array();
    return reply["results"];
}

// The newest result of `kind` reported after the result `after`; null
// while there is none.
json::Value newestResult(server::InProcessService& phoneSide, const PairedPhone& phone,
                         std::string_view kind, std::int64_t after) {
    for (const auto& result : requestResults(phoneSide, phone)) {
        if (result.value("kind", "") == kind && result.value("id", std::int64_t{0}) > after)
            return result;
    }
    return nullptr;
}

std::int64_t newestResultId(server::InProcessService& phoneSide, const PairedPhone& phone) {
    const auto results = requestResults(phoneSide, phone);
    return results.empty() ? 0 : results[0].value("id", std::int64_t{0});
}

// Polls go on until the desktop's report of `kind` reaches the service.
json::Value awaitResult(DemoWorld& w, server::InProcessService& phoneSide, const PairedPhone& phone,
                        std::string_view kind, std::int64_t after) {
    const MonoTime asked = w.loop.now();
    while (w.loop.now() - asked < seconds(10)) {
        w.advance(seconds(0.5));
        if (auto result = newestResult(phoneSide, phone, kind, after); !result.is_null())
            return result;
    }
    return nullptr;
}

std::string describe(const json::Value& result) {
    if (result.value("success", false)) return "hecho";
    return "rechazado -- " + result.value("reason", std::string("sin motivo"));
}

// Runs `save` (one of the owner's passwords into the simulated keychain)
// and logs whether the store took it.
bool keepInStore(DemoWorld& w, const std::string& what,
                 const std::function<void(std::function<void(bool)>)>& save) {
    std::optional<bool> saved;
    save([&](bool ok) { saved = ok; });
    w.advance(Duration::zero());
    if (saved != true) {
        logLine("Demo: no se pudo guardar " + what + " en el llavero simulado");
        return false;
    }
    logLine("Demo: " + what + " guardada en el llavero simulado");
    return true;
}

// The owner protects the desk with a close-protection password; the account
// demands it before an unlock from the phone and before supervision is
// switched off from there.
bool protectTheDesk(DemoWorld& w, server::InProcessService& phoneSide, const PairedPhone& phone) {
    const bool saved = keepInStore(w, "la contraseña de protección de cierre", [&](auto done) {
        w.app.closeProtection().saveCloseProtectionPassword(SecretText(kClosePassword), done);
    });
    if (!saved) return false;
    phoneSide.call("POST", "/mobile/update_settings",
                   {{"mac_device_id", phone.desktopId},
                    {"require_unlock_confirmation", true},
                    {"require_password_for_supervision", true}},
                   phone.token);
    logLine(
        "Demo: la cuenta pide esa contraseña para desbloquear y para apagar la supervisión "
        "desde el teléfono");
    return true;
}

// With the session locked, the phone unlocks it through the service,
// confirming with the close-protection password, then switches supervision
// off with the same password. Both outcomes come back to the phone.
bool unlockAndSuperviseFromThePhone(DemoWorld& w, server::InProcessService& phoneSide,
                                    const PairedPhone& phone) {
    if (!w.sim.screen.locked) {
        logLine("Demo: no se pudo -- la sesión debía estar bloqueada antes del desbloqueo remoto");
        return false;
    }
    const json::Value desktop = {{"mac_device_id", phone.desktopId}};
    auto request = desktop;
    request["confirmation"] = kClosePassword;
    std::int64_t seen = newestResultId(phoneSide, phone);
    phoneSide.call("POST", "/mobile/request_unlock", request, phone.token);
    logLine("Demo: el teléfono pide un desbloqueo remoto con la contraseña de cierre");
    const auto unlocked = awaitResult(w, phoneSide, phone, "unlock", seen);
    if (unlocked.is_null()) {
        logLine("Demo: el resultado del desbloqueo remoto no llegó");
        return false;
    }
    logLine("Demo: el teléfono recibe el resultado del desbloqueo remoto -- " + describe(unlocked));
    if (unlocked.value("success", false)) {
        w.advance(seconds(0.5));
        if (w.sim.screen.locked) {
            logLine(
                "Demo: no se pudo -- el desbloqueo remoto se dio por hecho y la sesión sigue "
                "bloqueada");
            return false;
        }
        logLine("Demo: el teléfono ve el equipo -- " + lockStatusSeenByPhone(phoneSide, phone));
    }

    request = desktop;
    request["enabled"] = false;
    request["confirmation"] = kClosePassword;
    seen = unlocked.value("id", seen);
    phoneSide.call("POST", "/mobile/request_supervision", request, phone.token);
    logLine("Demo: el teléfono pide apagar la supervisión con la contraseña de cierre");
    const auto supervision = awaitResult(w, phoneSide, phone, "supervision", seen);
    if (supervision.is_null()) {
        logLine("Demo: el resultado del cambio de supervisión no llegó");
        return false;
    }
    const auto status = phoneSide.call(
        "GET", "/mobile/desktop_status?mac_device_id=" + std::to_string(phone.desktopId), nullptr,
        phone.token);
    const bool off =
        status.contains("desktop") && !status["desktop"].value("supervision_enabled", true);
    logLine("Demo: el teléfono recibe el resultado del cambio de supervisión -- " +
            describe(supervision) + (off ? "; supervisión apagada" : "; supervisión encendida"));
    return supervision.value("success", false) && off;
}

// The owner saves her session password, as the settings window will.
bool saveSessionPassword(DemoWorld& w) {
    return keepInStore(w, "la contraseña de sesión", [&](auto done) {
        w.app.autoUnlock().saveSessionPassword(SecretText(kSessionPassword), done);
    });
}

// The simulated lock screen: it takes the keys typed on it and unlocks when
// they spell the saved password and Return. Says how many keys it got,
// never which.
class SimLockScreen {
  public:
    explicit SimLockScreen(DemoWorld& w)
        : w_(w), watching_(w.loop.scheduleRepeating(seconds(0.1), [this] { look(); })) {}

  private:
    // Reads the keys delivered since the last look.
    void look() {
        auto& delivered = w_.sim.keyboard.delivered;
        if (delivered.size() == seen_) return;
        std::string typed;
        bool entered = false;
        for (std::size_t i = seen_; i < delivered.size(); ++i) {
            const KeyStroke& stroke = delivered[i];
            if (!stroke.down) continue;
            if (stroke.key == KeyStroke::Key::returnKey)
                entered = true;
            else
                typed += stroke.text.reveal();
        }
        const SecretText attempt(typed);
        ::explicit_bzero(typed.data(), typed.size());
        logLine("Demo: la pantalla de bloqueo simulada recibe " +
                std::to_string(delivered.size() - seen_) + " eventos de teclado");
        seen_ = delivered.size();
        if (entered && w_.sim.screen.locked && attempt == SecretText(kSessionPassword)) {
            logLine("Demo: la pantalla de bloqueo simulada acepta la contraseña");
            w_.sim.screen.userUnlocks();
        }
    }

    DemoWorld& w_;
    std::size_t seen_ = 0;
    Timer watching_;
};

}  // namespace

int Demo::run() {
    DemoStage stage(options_.preferencesFolder);
    if (!stage.ready()) return 1;
    DemoWorld w(stage.preferencesFolder(), stage.serviceURL(), options_.localeSettings);
    const StampedLog stamped(w.loop);
    w.sim.push.token = Bytes(32, 0xc5);
    stage.describe("Corvane en hardware simulado");
    w.app.launch();
    w.loop.runUntilIdle();

    if (!signUp(w)) return 1;
    const DemoNarration narration(w.app.notificationCenter(), w.loop, w.sim.screen,
                                  w.app.localization());

    const auto paired = pairPhone(stage.phoneSide());
    if (!paired) {
        logLine("Demo: el teléfono simulado no pudo emparejarse con el servicio");
        return 1;
    }
    logLine("Demo: teléfono simulado registrado y emparejado con este equipo");
    const BluetoothUuid phoneService = *BluetoothUuid::parse(DemoOwner::phoneServiceUUID);
    SimPhone phone(w.sim.bluetooth, w.loop, w.loop, "demo-phone", phoneService,
                   paired->sharedSecret);
    if (!awaitTarget(w, phoneService)) {
        logLine("Demo: la configuración del servicio no llegó");
        return 1;
    }
    logLine(std::string("Demo: configuración recibida -- el teléfono ") +
            DemoOwner::phoneServiceUUID + " es el objetivo");

    server::InProcessService& phoneSide = stage.phoneSide();
    const auto statusSeenByPhone = [&] {
        logLine("Demo: el teléfono ve el equipo -- " + lockStatusSeenByPhone(phoneSide, *paired));
    };

    if (!saveSessionPassword(w)) return 1;
    SimLockScreen lockScreen(w);

    // 1. The owner walks away: countdown, lock, and the service told. She
    // comes back, the phone proves its code and the session unlocks itself:
    // nothing is typed.
    const auto seenLockedOnTheWayBack = [&](const std::string& label) {
        if (label == "volviendo") statusSeenByPhone();
    };
    walk(w, phone, RssiScript::walkAwayAndBack(), seenLockedOnTheWayBack);
    if (w.sim.screen.lockRequests != 1) {
        logLine("Demo: la pantalla no se bloqueó al alejarse el teléfono");
        return 1;
    }
    if (w.sim.screen.unlockRequests != 1 || w.sim.screen.locked || w.sim.keyboard.requests != 0) {
        logLine("Demo: no se pudo -- la sesión no se desbloqueó al volver el teléfono");
        return 1;
    }
    statusSeenByPhone();

    // 2. Again, with a locker that ignores the session's request: after 2 s
    // the saved password is typed on the lock screen instead.
    logLine("Demo: el bloqueador simulado ignora ahora las peticiones de desbloqueo");
    w.sim.screen.unlocksOnRequest = false;
    walk(w, phone, RssiScript::walkAwayAndBack(13), seenLockedOnTheWayBack);
    w.sim.screen.unlocksOnRequest = true;
    if (w.sim.screen.lockRequests != 2 || w.sim.screen.locked || w.sim.keyboard.requests != 1) {
        logLine("Demo: no se pudo -- la contraseña no se escribió al volver el teléfono");
        return 1;
    }
    statusSeenByPhone();

    // 3. A step away and straight back: the countdown starts and is called off.
    walk(w, phone, RssiScript::stepAwayAndBack());
    if (w.sim.screen.lockRequests != 2) {
        logLine("Demo: no se pudo -- un paso fuera bloqueó la pantalla");
        return 1;
    }
    logLine("Demo: de vuelta a tiempo -- cuenta atrás cancelada, la pantalla sigue desbloqueada");

    // 4. The owner locks the desk from the phone, through the service.
    phone.play(RssiScript().hold(30, -50, 3, "en el escritorio"), seconds(0.5));
    phoneSide.call("POST", "/mobile/request_lock", {{"mac_device_id", paired->desktopId}},
                   paired->token);
    logLine("Demo: el teléfono pide un bloqueo remoto a través del servicio");
    const MonoTime asked = w.loop.now();
    while (w.sim.screen.lockRequests < 3) {
        if (w.loop.now() - asked > seconds(10)) {
            logLine("Demo: el bloqueo remoto no llegó");
            return 1;
        }
        w.advance(seconds(0.5));
    }
    w.advance(seconds(0.5));
    statusSeenByPhone();
    w.advance(seconds(10));
    if (w.sim.screen.lockRequests != 3) {
        logLine("Demo: no se pudo -- la misma petición remota bloqueó dos veces");
        return 1;
    }
    logLine("Demo: la misma petición, vista en tres sondeos más, no se repite");

    // 4. Close protection, and the phone unlocking and switching supervision
    //    off with its password.
    if (!protectTheDesk(w, phoneSide, *paired)) return 1;
    if (!unlockAndSuperviseFromThePhone(w, phoneSide, *paired)) return 1;
    phone.stop();
    logLine("Demo: fin");
    return 0;
}

}  // namespace corvane
