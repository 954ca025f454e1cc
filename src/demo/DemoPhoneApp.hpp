#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "InProcessService.hpp"

namespace corvane {

// The companion phone app of the demos, on the service's phone-side API
// (its router called in-process): it logs into the owner's account,
// registers the phone, and pairs it with this desktop once the account
// lists the desktop.
class DemoPhoneApp {
  public:
    // What the phone app holds once paired: its session with the service,
    // the desktop it paired with and the pair's shared secret.
    struct Pairing {
        std::string token;
        std::int64_t desktopId = 0;
        std::string sharedSecret;
    };

    explicit DemoPhoneApp(server::InProcessService& service) : service_(service) {}

    // Logs in and registers the phone; false when the service refused.
    bool logIn();
    // Pairs with the first desktop of the account; none before logIn, while
    // the account lists no desktop, or when the service refused.
    std::optional<Pairing> pairWithListedDesktop();

  private:
    server::InProcessService& service_;
    std::string token_;
};

}  // namespace corvane
