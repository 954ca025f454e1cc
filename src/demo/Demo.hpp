#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

// `corvane --demo`: the application on simulated hardware and virtual time.
// A simulated phone walks away from the desk and comes back; everything the
// application does is printed as log lines stamped with the simulated time.
// Needs no display, no Bluetooth adapter and no network, and runs in well
// under a second.
class Demo {
public:
    struct Options {
        // Where the demo keeps its preferences; a fresh temporary folder
        // when empty, so a demo never touches the user's real settings.
        std::filesystem::path preferencesFolder;
        // The locale variables as the program found them.
        std::vector<std::string> localeSettings;
    };

    explicit Demo(Options options) : options_(std::move(options)) {}
    // Returns the process exit code.
    int run();

private:
    Options options_;
};

}  // namespace corvane
