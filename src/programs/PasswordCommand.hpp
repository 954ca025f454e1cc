#pragma once

#include <optional>
#include <string_view>

namespace corvane {

// `corvane --save-password KIND` and `--remove-password KIND`: the owner's
// saved session password (typed on the lock screen when the session cannot
// be unlocked directly) and the close-protection password, kept in the
// desktop's secret store, set from a terminal until the settings window
// does it.
class PasswordCommand {
  public:
    enum class Action { save, remove };
    enum class Kind { session, closeProtection };

    // None when `kind` names no password this command knows.
    static std::optional<Kind> parseKind(std::string_view kind);

    // Runs the command to its end; the process's exit status.
    static int run(Action action, Kind kind, int argc, char** argv);
};

}  // namespace corvane
