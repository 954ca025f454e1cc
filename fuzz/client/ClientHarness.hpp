#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "platform/sim/SimSystemIdentity.hpp"
#include "service/AuthService.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/NoCloseProtectionPassword.hpp"
#include "service/NoPushTokenSender.hpp"
#include "service/ProximityTarget.hpp"
#include "service/RemoteRequestTarget.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane::fuzz {

// What the central is asked to do; every threshold must be a usable number.
class CheckingTarget final : public ProximityTarget {
  public:
    int configurations = 0;
    void setSharedSecret(std::optional<std::string>) override {}
    void configureTarget(std::optional<std::string>, double lock, double unlock) override;
    void setThresholds(double lock, double unlock) override;
    void stopScanning() override {}
    void resumeScanning() override {}
};

// Counts the remote locks carried out.
class CountingRemoteRequests final : public RemoteRequestTarget {
  public:
    int locks = 0;
    int unlocks = 0;
    void lockNow() override { ++locks; }
    void unlockNow(std::optional<std::string>, bool, UnlockResult done) override {
        ++unlocks;
        done(false, "not_locked");
    }
};

// The client's services on virtual time, fresh in-memory preferences each input, and a
// network that answers every request with one body: the fuzzer's input.
// Log lines are kept, not printed, so targets can check what reached them.
class ClientHarness {
  public:
    explicit ClientHarness(std::string_view replyBody);
    ~ClientHarness();

    // A desktop that is registered and logged in.
    void registered();
    // Runs every reply and what it set off.
    void settle() { loop.runUntilIdle(); }
    bool logged(std::string_view text) const;

    std::vector<std::string> logLines;
    LogSink sink{[this](std::string_view line) { logLines.emplace_back(line); }};
    VirtualRunLoop loop;
    MemoryPreferencesStorage storage;  // fresh for each input
    Preferences defaults;
    NotificationCenter notifications;
    SimHttpTransport http{loop};
    SimSystemIdentity identity;
    SimPrompts prompts;
    NoCloseProtectionPassword closeProtection;
    CheckingTarget target;
    NoPushTokenSender noPushToken;
    CountingRemoteRequests remoteRequests;
    SimKeychain keychain{loop};
    ServiceClient client{http, ServiceEndpoint("https://service.test/api/v1")};
    CloseProtectionGate gate;
    MacDeviceConfigService config;
    AuthService auth;
};

}  // namespace corvane::fuzz
