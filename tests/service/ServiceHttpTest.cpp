// Real HTTP on loopback: the libcurl transport against the corvane-service
// program (one round trip per family of endpoints, and HTTPS), and against
// small local servers that misbehave on purpose.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "events/NotificationCenter.hpp"
#include "platform/linux/CurlHttpTransport.hpp"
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
class HttpClientRig {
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
    NotificationCenter notifications;
    CurlHttpTransport transport;
    SimSystemIdentity identity;
    SimPrompts prompts;
    Localization l10n = Localization::forLanguage("en");
    FixedCloseProtection closeProtection;
    RecordingTarget target;
    ServiceClient client;
    MacDeviceConfigService config{MacDeviceConfigService::Collaborators{
        client, defaults, notifications, loop, identity, prompts, l10n, closeProtection, &target}};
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

// A local server that records what arrives and answers as told.
class LocalServer {
public:
    explicit LocalServer(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

std::optional<HttpResult> exchange(HttpClientRig& rig, HttpRequest request) {
    std::optional<HttpResult> result;
    rig.transport.send(std::move(request), [&](HttpResult r) { result = std::move(r); });
    return rig.settle(result);
}

TEST(CurlHttpTransportTest, SendsOneContentTypeAndNothingThatAuthenticates) {
    std::mutex mutex;
    httplib::Headers seen;
    LocalServer server([&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seen = request.headers;
        response.set_content(R"({"ok":true})", "application/json");
    });
    HttpClientRig rig(server.base());
    std::optional<JsonReply> reply;
    rig.client.postJSON("devices/update_config.php", {{"mac_device_id", 1}},
                        [&](JsonReply r) { reply = std::move(r); });
    ASSERT_TRUE(rig.settle(reply));
    ASSERT_TRUE(reply->object());
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.count("Content-Type"), 1u);
    EXPECT_EQ(seen.find("Content-Type")->second, "application/json");
    for (const char* absent : {"Authorization", "Cookie", "Expect", "Accept"}) {
        EXPECT_EQ(seen.count(absent), 0u) << absent;
    }
}

TEST(CurlHttpTransportTest, AFarTooLargeReplyIsCutOffAsAnError) {
    const std::string huge(HttpTransport::maxReplyBytes + 1, ' ');
    LocalServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}" + huge, "application/json");
    });
    HttpClientRig rig(server.base());
    const auto result = exchange(rig, HttpRequest{"GET", server.base() + "/big", std::nullopt, {}, seconds(60)});
    ASSERT_TRUE(result);
    const auto* error = std::get_if<HttpError>(&*result);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HttpError::Kind::replyTooLarge);
}

TEST(CurlHttpTransportTest, NoListenerAndNoAnswerAreTransportErrors) {
    // A port that was just free: nothing listens there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Listening but never accepting: the connection opens, no reply comes.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in silentAddress{};
    silentAddress.sin_family = AF_INET;
    silentAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&silentAddress), sizeof silentAddress), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    length = sizeof silentAddress;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&silentAddress), &length);
    const std::string mute = "http://127.0.0.1:" + std::to_string(ntohs(silentAddress.sin_port));
    ::close(probe);

    HttpClientRig rig(closed);
    const auto refused = exchange(rig, HttpRequest{"GET", closed + "/x", std::nullopt, {}, seconds(60)});
    ASSERT_TRUE(refused);
    ASSERT_TRUE(std::holds_alternative<HttpError>(*refused));
    EXPECT_EQ(std::get<HttpError>(*refused).kind, HttpError::Kind::cannotConnect);

    const auto timedOut = exchange(rig, HttpRequest{"GET", mute + "/x", std::nullopt, {}, seconds(0.3)});
    ::close(silent);
    ASSERT_TRUE(timedOut);
    ASSERT_TRUE(std::holds_alternative<HttpError>(*timedOut));
    EXPECT_EQ(std::get<HttpError>(*timedOut).kind, HttpError::Kind::timedOut);
}

TEST(CurlHttpTransportTest, OverlappingRequestsDoNotWaitForEachOther) {
    LocalServer server([](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.path == "/fast" ? "fast" : "slow", "text/plain");
    });
    HttpClientRig rig(server.base());
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t length = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &length);
    std::vector<std::string> order;
    rig.transport.send({"GET", "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/slow",
                        std::nullopt, {}, seconds(2)},
                       [&](HttpResult) { order.push_back("stalled"); });
    std::optional<HttpResult> fast;
    rig.transport.send({"GET", server.base() + "/fast", std::nullopt, {}, seconds(60)},
                       [&](HttpResult r) { order.push_back("fast"); fast = std::move(r); });
    ASSERT_TRUE(rig.settle(fast));
    EXPECT_EQ(order.front(), "fast");
    ::close(silent);
}

}  // namespace
}  // namespace corvane::testing
