#pragma once

#include <optional>
#include <string_view>

#include "FuzzCheck.hpp"
#include "client/ClientHarness.hpp"

namespace corvane::fuzz {

// What every account reply must leave behind, whatever it said: the
// completion ran once with exactly one of its two texts, a success stored a
// user, and the password reached no log line.
class AccountOutcomeCheck {
  public:
    static constexpr const char* password = "fuzz-pass-5e1f7c";

    AuthService::Completion completion() {
        return [this](AuthService::Outcome outcome) {
            ++runs_;
            FUZZ_CHECK(outcome.displayName.has_value() != outcome.errorMessage.has_value());
            succeeded_ = outcome.displayName.has_value();
        };
    }

    void verify(const ClientHarness& client) const {
        FUZZ_CHECK(runs_ == 1);
        if (succeeded_) FUZZ_CHECK(client.defaults.integer(MacDeviceConfigService::userIdKey) >= 1);
        FUZZ_CHECK(!client.logged(password));
    }

  private:
    int runs_ = 0;
    bool succeeded_ = false;
};

}  // namespace corvane::fuzz
