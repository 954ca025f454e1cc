// corvane: the tray application. `--demo` runs it on simulated hardware.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/Application.hpp"
#include "demo/Demo.hpp"
#include "demo/DesktopDemo.hpp"
#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "platform/linux/LinuxPlatform.hpp"
#include "platform/qt/QtApplicationShell.hpp"
#include "platform/qt/QtRunLoop.hpp"
#include "platform/qt/QtTerminationSignals.hpp"
#include "programs/DesktopInterface.hpp"
#include "programs/DesktopViews.hpp"
#include "programs/PasswordCommand.hpp"
#include "programs/ProcessEnvironment.hpp"
#include "programs/QtApplicationSetup.hpp"
#include "support/SystemClock.hpp"

namespace {

int runApplication(int& argc, char** argv, const corvane::ProcessEnvironment& environment) {
    corvane::QtTerminationSignals termination;  // before any thread starts
    // With a desktop the tray and the windows; without one (a server, a
    // test, an ssh session) the same services with nothing shown.
    const bool desktop = environment.hasDisplay();
    const auto qt = corvane::makeQtApplication(argc, argv, desktop, termination);
    corvane::QtRunLoop loop;
    corvane::SystemClock clock;
    corvane::QtApplicationShell shell;
    corvane::LinuxPlatform linux(loop, clock, shell,
                                 {.demoMode = false,
                                  .applicationFolders = environment.applicationFolders,
                                  .sessionId = environment.sessionId,
                                  .desktop = environment.desktop,
                                  .keyboard = environment.keyboard});
    corvane::JsonFilePreferencesStorage storage(environment.preferencesFolder);
    corvane::PreferencesStore preferences(storage);
    const auto localization = corvane::Localization::forLocale(environment.localeSettings);
    std::optional<corvane::DesktopViews> views;
    if (desktop) views.emplace(localization);
    corvane::Application app(views ? linux.view().withPrompts(views->prompts) : linux.view(),
                             preferences, localization,
                             corvane::ServiceEndpoint::fromSetting(environment.serviceURL),
                             views ? &views->countdown : nullptr);
    std::optional<corvane::DesktopInterface> windows;
    loop.post([&] {
        app.launch();
        if (!desktop) return;
        windows.emplace(app);
        windows->start();
    });
    const int status = qt->exec();
    // The widgets go before the application object they were made on.
    windows.reset();
    return status;
}

// With a desktop the demo shows the tray and the windows and waits for the
// person watching it; without one it runs its script and ends by itself.
int runDemo(int& argc, char** argv, const corvane::ProcessEnvironment& environment) {
    corvane::Demo::Options options;
    options.localeSettings = environment.localeSettings;
    if (!environment.hasDisplay()) return corvane::Demo(std::move(options)).run();
    corvane::QtTerminationSignals termination;  // before any thread starts
    const auto qt = corvane::makeQtApplication(argc, argv, /*withWindows=*/true, termination);
    return corvane::DesktopDemo(std::move(options)).run();
}

void printUsage() {
    std::puts(
        "usage: corvane [--demo | --save-password KIND | --remove-password KIND]\n"
        "  --demo                  run on simulated hardware: with a display the tray and\n"
        "                          windows and a phone you move; without one a script\n"
        "                          on virtual time that ends by itself\n"
        "  --save-password KIND    keep a password in the desktop's secret store, read\n"
        "                          from standard input (asked without echo on a terminal)\n"
        "  --remove-password KIND  forget it\n"
        "        KIND: session           your login password, typed on the lock screen\n"
        "                                when the session cannot be unlocked directly\n"
        "              close-protection  the password asked before Corvane quits and to\n"
        "                                confirm unlocks and changes from afar\n"
        "  --version               print the version");
}

}  // namespace

int main(int argc, char** argv) {
    const auto environment = corvane::ProcessEnvironment::read();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0) return runDemo(argc, argv, environment);
        const bool save = std::strcmp(argv[i], "--save-password") == 0;
        if (save || std::strcmp(argv[i], "--remove-password") == 0) {
            const auto kind =
                i + 1 < argc ? corvane::PasswordCommand::parseKind(argv[i + 1]) : std::nullopt;
            if (!kind) {
                std::fprintf(stderr, "corvane: %s needs session or close-protection\n", argv[i]);
                printUsage();
                return 2;
            }
            return corvane::PasswordCommand::run(save ? corvane::PasswordCommand::Action::save
                                                      : corvane::PasswordCommand::Action::remove,
                                                 *kind, argc, argv);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts(CORVANE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage();
            return 0;
        }
        std::fprintf(stderr, "corvane: unknown option %s\n", argv[i]);
        printUsage();
        return 2;
    }
    return runApplication(argc, argv, environment);
}
