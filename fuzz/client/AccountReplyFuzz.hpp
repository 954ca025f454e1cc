#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.hpp"
#include "client/ClientHarness.hpp"

namespace corvane::fuzz {

// What every account reply must leave behind, whatever it said: the
// completion ran once with exactly one of its two texts, a success stored a
// user, and the password reached neither a log line nor the preferences file.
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
        const std::string stored = PreferencesCodec::encode(client.storage.saved("preferences"));
        FUZZ_CHECK(stored.find(password) == std::string::npos);
    }

  private:
    int runs_ = 0;
    bool succeeded_ = false;
};

}  // namespace corvane::fuzz
