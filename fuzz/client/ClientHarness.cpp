#include "client/ClientHarness.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "FuzzCheck.hpp"
#include "support/ScratchFolder.hpp"

namespace corvane::fuzz {

namespace {

// One folder for the whole run, in memory where the system has one: every
// reply is written through to the preferences file.
const std::filesystem::path& preferencesFile() {
    static const std::filesystem::path file = [] {
        std::error_code ec;
        if (std::filesystem::is_directory("/dev/shm", ec)) ::setenv("TMPDIR", "/dev/shm", 1);
        static ScratchFolder folder("corvane-fuzz");
        FUZZ_CHECK(!folder.path().empty());
        return folder.path() / "preferences.json";
    }();
    return file;
}

const std::filesystem::path& freshPreferencesFile() {
    std::error_code ignored;
    std::filesystem::remove(preferencesFile(), ignored);
    return preferencesFile();
}

const Localization& english() {
    static const Localization l10n = Localization::forLanguage("en");
    return l10n;
}

}  // namespace

void CheckingTarget::configureTarget(std::optional<std::string>, double lock, double unlock) {
    FUZZ_CHECK(std::isfinite(lock) && std::isfinite(unlock));
    ++configurations;
}

void CheckingTarget::setThresholds(double lock, double unlock) {
    FUZZ_CHECK(std::isfinite(lock) && std::isfinite(unlock));
}

ClientHarness::ClientHarness(std::string_view replyBody)
    : defaults(freshPreferencesFile()),
      gate(closeProtection, prompts, english()),
      config(MacDeviceConfigService::Collaborators{client, defaults, notifications, loop, identity,
                                                   prompts, english(), gate, target, noPushToken}),
      auth(client, defaults, english(), config) {
    http.responder = [body = std::string(replyBody)](const HttpRequest&) {
        return HttpResult(HttpResponse{200, body});
    };
}

ClientHarness::~ClientHarness() = default;

void ClientHarness::registered() {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    defaults.set(MacDeviceConfigService::macDeviceIdKey, 3);
    defaults.set(MacDeviceConfigService::sessionTokenKey, "token-3");
}

bool ClientHarness::logged(std::string_view text) const {
    for (const auto& line : logLines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace corvane::fuzz
