#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// One row of the close-protection gate: a change the account may guard with
// the close-protection password (switching supervision off, uploading
// thresholds), what the user types and what must follow. Every guarded
// change runs the whole table.
struct GateRow {
    const char* name;
    bool demanded = true;  // the account demands the password for this change
    bool bypass = false;   // a change the gate never guards (switching on, a forced upload)
    std::optional<std::string> password = "pw";       // the close-protection password
    std::optional<std::string> typed = std::nullopt;  // none: the user cancels
    bool prompted = false;
    bool wrongMessage = false;
    bool wentAhead = false;
};

inline const std::vector<GateRow> kCloseProtectionGate = {
    {.name = "BypassNeverAsks", .bypass = true, .wentAhead = true},
    {.name = "NotDemanded", .demanded = false, .wentAhead = true},
    {.name = "NoPasswordSet", .password = std::nullopt, .typed = "pw"},
    {.name = "Cancelled", .prompted = true},
    {.name = "Wrong", .typed = "PW", .prompted = true, .wrongMessage = true},
    {.name = "EmptyTyped", .typed = "", .prompted = true, .wrongMessage = true},
    {.name = "Right", .typed = "pw", .prompted = true, .wentAhead = true},
    {.name = "EmptyPasswordTypedEmpty",
     .password = "",
     .typed = "",
     .prompted = true,
     .wentAhead = true},
};

}  // namespace corvane::testing
