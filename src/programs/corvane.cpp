// corvane: the tray application. `--demo` runs it on simulated hardware.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "app/Application.hpp"
#include "demo/Demo.hpp"
#include "platform/linux/JsonFilePreferencesStorage.hpp"
#include "platform/linux/LinuxPlatform.hpp"
#include "platform/qt/QtApplicationShell.hpp"
#include "platform/qt/QtRunLoop.hpp"
#include "platform/qt/QtTerminationSignals.hpp"
#include "programs/ProcessEnvironment.hpp"
#include "support/SystemClock.hpp"

namespace {

int runApplication(int argc, char** argv, const corvane::ProcessEnvironment& environment) {
    corvane::QtTerminationSignals termination;  // before any thread starts
    QCoreApplication qt(argc, argv);
    termination.onSignal([] { QCoreApplication::quit(); });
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
    corvane::Application app(linux.view(), preferences,
                             corvane::Localization::forLocale(environment.localeSettings),
                             corvane::ServiceEndpoint::fromSetting(environment.serviceURL));
    loop.post([&app] { app.launch(); });
    return qt.exec();
}

void printUsage() {
    std::puts(
        "usage: corvane [--demo]\n"
        "  --demo     run on simulated hardware and virtual time, then exit\n"
        "  --version  print the version");
}

}  // namespace

int main(int argc, char** argv) {
    const auto environment = corvane::ProcessEnvironment::read();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0) {
            corvane::Demo::Options options;
            options.localeSettings = environment.localeSettings;
            return corvane::Demo(std::move(options)).run();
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
