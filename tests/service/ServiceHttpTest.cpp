// Real HTTP on loopback: the client through the libcurl transport against
// the corvane-service program (one round trip per family of endpoints, and
// HTTPS).
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>

#include "events/NotificationCenter.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "platform/sim/SimSystemIdentity.hpp"
#include "server/ServiceProcess.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane::testing {
namespace {

using server::testing::ServiceProcess;

constexpr auto kPatience = std::chrono::seconds(20);

// The client on real HTTP. Replies come from the transport's thread, so
// `settle` waits (in real time, bounded) until every completion has run.
class HttpClientRig : public ServiceCollaborators {
  public:
    HttpClientRig(const std::string& base, CurlHttpTransport::Options options = {})
        : transport(loop, std::move(options)), client(transport, ServiceEndpoint(base + "/api/v1")) {}

    template <typename T>
    std::optional<T> settle(std::optional<T>& slot) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!slot && std::chrono::steady_clock::now() < deadline) {
            loop.waitForPosted(std::chrono::milliseconds(500));
        }
        return slot;
    }

    VirtualRunLoop loop;
    MemoryPreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    CurlHttpTransport transport;
    SimKeychain keychain{loop};
    ServiceClient client;
    MacDeviceConfigService config{wiredTo(client, defaults, loop, keychain, "alba")};
    AuthService auth{client, defaults, l10n, config};
};

std::string selfSignedCertificate(const TempFolder& folder) {
    const auto cert = (folder / "cert.pem").string();
    const auto key = (folder / "key.pem").string();
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? cert : std::string();
}

TEST(ServiceHttpTest, EveryEndpointFamilyOverLoopback) {
    ServiceProcess service({"--db", ":memory:", "--listen", "127.0.0.1:0"});
    const auto address = service.start();
    ASSERT_TRUE(address) << service.errorOutput();
    HttpClientRig rig(*address);

    // Account: register, then the login it leads to.
    std::optional<AuthService::Outcome> outcome;
    rig.auth.registerAccount("Ana", "ana@example.com", "p&ss=w+rd",
                             [&](AuthService::Outcome o) { outcome = o; });
    ASSERT_TRUE(rig.settle(outcome));
    ASSERT_EQ(outcome->displayName, "Ana") << outcome->errorMessage.value_or("");

    // Device: registration and one poll.
    std::optional<bool> registered;
    rig.config.registerMac("pro", "Escritorio", "0.1.0", [&](bool ok) { registered = ok; });
    ASSERT_EQ(rig.settle(registered), true);
    rig.config.fetchConfig();
    std::optional<bool> polled;
    auto seen = [&] { return rig.target.configurations.empty() ? std::nullopt : std::optional<bool>(true); };
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         !(polled = seen()) && std::chrono::steady_clock::now() < deadline;) {
        rig.loop.waitForPosted(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(polled);
    EXPECT_EQ(rig.target.configurations[0].lock, -75.0);

    // Phones.
    std::optional<std::vector<PairedMobileDevice>> phones;
    rig.config.listMobiles([&](std::vector<PairedMobileDevice> list) { phones = std::move(list); });
    ASSERT_TRUE(rig.settle(phones));
    EXPECT_TRUE(phones->empty());

    // Thresholds: the poll brought the stamp, so the upload goes through.
    std::optional<ThresholdUpdateResult> uploaded;
    rig.config.uploadThresholds(-70.6, -55.2, false, [&](ThresholdUpdateResult r) { uploaded = r; });
    ASSERT_EQ(rig.settle(uploaded), ThresholdUpdateResult::success());

    // Trusted networks: the add travels before the list on the same service.
    rig.config.addTrustedNetwork("Casa");
    std::optional<std::vector<std::string>> networks;
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline;) {
        networks.reset();
        rig.config.listTrustedNetworks([&](std::vector<std::string> list) { networks = std::move(list); });
        ASSERT_TRUE(rig.settle(networks));
        if (!networks->empty()) break;
    }
    EXPECT_EQ(networks, std::vector<std::string>{"Casa"});
}

TEST(ServiceHttpTest, CertificatesAreVerified) {
    TempFolder folder;
    const auto cert = selfSignedCertificate(folder);
    ASSERT_FALSE(cert.empty()) << "openssl could not make a certificate";
    ServiceProcess service({"--db", ":memory:", "--listen", "127.0.0.1:0", "--cert", cert, "--key",
                            (folder / "key.pem").string()});
    const auto address = service.start();
    ASSERT_TRUE(address) << service.errorOutput();

    HttpClientRig untrusting(*address);
    std::optional<AuthService::Outcome> refused;
    untrusting.auth.login("ana@example.com", "pw", [&](AuthService::Outcome o) { refused = o; });
    ASSERT_TRUE(untrusting.settle(refused));
    EXPECT_EQ(refused->errorMessage, untrusting.l10n.text(L10nKey("service.error.secure_connection")));

    HttpClientRig trusting(*address, CurlHttpTransport::Options{cert});
    std::optional<AuthService::Outcome> answered;
    trusting.auth.registerAccount("Ana", "ana@example.com", "longenough",
                                  [&](AuthService::Outcome o) { answered = o; });
    ASSERT_TRUE(trusting.settle(answered));
    EXPECT_EQ(answered->displayName, "Ana") << answered->errorMessage.value_or("");
}

}  // namespace
}  // namespace corvane::testing
