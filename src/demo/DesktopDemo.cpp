#include "demo/DesktopDemo.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <optional>

#include "app/Application.hpp"
#include "demo/DemoNarration.hpp"
#include "demo/DemoOwner.hpp"
#include "demo/DemoPhone.hpp"
#include "demo/DemoPhoneApp.hpp"
#include "demo/DemoPhoneWindow.hpp"
#include "demo/DemoStage.hpp"
#include "demo/LoggedCountdownPanel.hpp"
#include "demo/StampedLog.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
#include "platform/qt/QtApplicationShell.hpp"
#include "platform/qt/QtRunLoop.hpp"
#include "platform/sim/SimPlatform.hpp"
#include "programs/DesktopInterface.hpp"
#include "programs/DesktopViews.hpp"
#include "support/Log.hpp"
#include "support/SystemClock.hpp"

namespace corvane {

namespace {

// The phone app looks for this desktop in the account's list this often,
// for at most this long, while the desktop registers.
constexpr Duration kPairingRetry = seconds(0.5);
constexpr Duration kPairingPatience = seconds(60);

// Everything the desktop demo runs on, in construction order: the Qt loop
// and the real clock, the simulated platform with real HTTP, the real
// single-instance rule and the Qt shell (so the tray's quit ends the
// process), the dialogs and the countdown panel, and the application.
// What a desktop shows of it comes once the application has launched.
class DesktopDemoWorld {
  public:
    DesktopDemoWorld(const std::filesystem::path& preferencesFolder, const std::string& serviceURL,
                     const std::vector<std::string>& localeSettings)
        : http(loop),
          sim(loop, clock),
          // A second demo ends the first; neither ever ends a real instance.
          instances(/*demoMode=*/true),
          storage(preferencesFolder),
          preferences(storage),
          localization(Localization::forLocale(localeSettings)),
          views(localization),
          countdown(views.countdown),
          app(Platform{loop, clock, sim.host, instances, sim.push, shell, http, sim.identity,
                       views.prompts, sim.bluetooth, sim.screen, sim.applications, sim.camera,
                       sim.wifi, sim.keychain, sim.keyboard},
              preferences, localization, ServiceEndpoint(serviceURL), &countdown),
          narration(app.notificationCenter(), clock, sim.screen, app.localization()) {}

    QtRunLoop loop;
    SystemClock clock;
    CurlHttpTransport http;
    SimPlatform sim;
    ProcRunningInstances instances;
    QtApplicationShell shell;
    JsonFilePreferencesStorage storage;
    PreferencesStore preferences;
    Localization localization;
    DesktopViews views;
    LoggedCountdownPanel countdown;
    Application app;
    DemoNarration narration;
    // Made on the way, gone before the application.
    std::optional<DesktopInterface> windows;
    std::unique_ptr<SimPhone> phone;
    std::unique_ptr<DemoPhone> demoPhone;
    std::unique_ptr<DemoPhoneWindow> phoneWindow;
};

// Ends the event loop with a failure after saying why.
void fail(const std::string& why) {
    logLine("Demo: " + why);
    QCoreApplication::exit(1);
}

// The demo phone window sits at the right of the screen, clear of the main
// window in the middle and of the countdown panel at the top.
void placeAtTheRight(QWidget& window) {
    window.adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    constexpr int margin = 24;
    window.move(area.right() - window.frameGeometry().width() - margin,
                area.top() + (area.height() - window.frameGeometry().height()) / 2);
}

// The paired phone joins the desk: it advertises from the desk, and its
// window lets the person watching move it.
void phoneOnTheDesk(DesktopDemoWorld& w, const DemoPhoneApp::Pairing& paired) {
    logLine("Demo: teléfono simulado registrado y emparejado con este equipo");
    w.phone = std::make_unique<SimPhone>(w.sim.bluetooth, w.loop, w.clock, "demo-phone",
                                         *BluetoothUuid::parse(DemoOwner::phoneServiceUUID),
                                         paired.sharedSecret);
    w.demoPhone = std::make_unique<DemoPhone>(*w.phone, w.loop);
    w.demoPhone->stayAtDesk();
    w.phoneWindow =
        std::make_unique<DemoPhoneWindow>(*w.demoPhone, w.sim.screen, w.localization,
                                          [&app = w.app] { app.closeProtection().requestQuit(); });
    placeAtTheRight(*w.phoneWindow);
    w.phoneWindow->show();
    w.phoneWindow->raise();
    w.phoneWindow->activateWindow();
}

// The phone app pairs as soon as the account lists this desktop, which
// happens once the registration that the login started is through.
void pairOnceRegistered(DesktopDemoWorld& w, DemoPhoneApp& phoneApp, Timer& retry) {
    if (!phoneApp.logIn())
        return fail("el teléfono simulado no pudo iniciar sesión en el servicio");
    const MonoTime asked = w.clock.now();
    retry = w.loop.scheduleRepeating(kPairingRetry, [&w, &phoneApp, &retry, asked] {
        if (auto paired = phoneApp.pairWithListedDesktop()) {
            retry.cancel();
            phoneOnTheDesk(w, *paired);
        } else if (w.clock.now() - asked > kPairingPatience) {
            retry.cancel();
            fail("el teléfono simulado no pudo emparejarse con el servicio");
        }
    });
}

}  // namespace

int DesktopDemo::run() {
    DemoStage stage(options_.preferencesFolder);
    if (!stage.ready()) return 1;
    DesktopDemoWorld w(stage.preferencesFolder(), stage.serviceURL(), options_.localeSettings);
    const StampedLog stamped(w.clock);
    w.sim.push.token = Bytes(32, 0xc5);
    stage.describe("Corvane con ventanas en hardware simulado");
    DemoPhoneApp phoneApp(stage.phoneSide());
    const std::string connecting = w.localization.text(L10nKey("connection.status.connecting"));
    Timer pairing;
    // Follows the owner's sign-up alone: a later logout and login through
    // the window keep the phone already paired.
    Connection signingUp;
    w.loop.post([&] {
        w.app.launch();
        w.windows.emplace(w.app);
        ConnectionViewModel& model = w.windows->model();
        signingUp = model.changed.connect([&](ConnectionViewModel::Field field) {
            const ConnectionViewModel& account = w.windows->model();
            if (field == ConnectionViewModel::Field::isLoggedIn && account.isLoggedIn()) {
                logLine("Demo: cuenta creada y sesión iniciada -- " + account.userName());
                signingUp.disconnect();
                pairOnceRegistered(w, phoneApp, pairing);
            } else if (field == ConnectionViewModel::Field::loginErrorMessage &&
                       !account.loginErrorMessage().empty() &&
                       account.loginErrorMessage() != connecting) {
                fail("no se pudo crear la cuenta -- " + account.loginErrorMessage());
            }
        });
        // The main window opens at the login page, and the owner creates
        // her account through it, as a person would; the start sequence
        // that follows registers the desktop.
        w.windows->start();
        model.registerAccount(DemoOwner::name, DemoOwner::email, DemoOwner::password,
                              DemoOwner::password);
    });
    const int status = QApplication::exec();
    logLine("Demo: fin");
    return status;
}

}  // namespace corvane
