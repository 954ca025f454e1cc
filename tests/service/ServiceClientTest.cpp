#include <gtest/gtest.h>

#include <cstdlib>

#include "http/FormDecoder.hpp"
#include "service/FormEncoding.hpp"
#include "service/ServiceClient.hpp"
#include "service/ServiceEndpoint.hpp"
#include "service/ServiceFixture.hpp"

namespace corvane::testing {
namespace {

// --- the base URL -------------------------------------------------------------

struct UrlCase {
    const char* name;
    const char* base;
    bool usable;
};

class ServiceEndpointTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ServiceEndpointTest, AcceptsOnlyUrlsItMaySendTo) {
    const ServiceEndpoint endpoint(GetParam().base);
    EXPECT_EQ(endpoint.isUsable(), GetParam().usable) << GetParam().base;
    EXPECT_EQ(endpoint.urlFor("/login.php").has_value(), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ServiceEndpointTest,
    ::testing::Values(UrlCase{"https", "https://corvane.example.com/api/v1", true},
                      UrlCase{"httpsWithPort", "https://corvane.example.com:8443/api/v1", true},
                      UrlCase{"httpLoopbackV4", "http://127.0.0.1:8080/api/v1", true},
                      UrlCase{"httpLoopbackOtherV4", "http://127.8.0.2:8080/api/v1", true},
                      UrlCase{"httpLocalhost", "http://localhost:8080/api/v1", true},
                      UrlCase{"httpLoopbackV6", "http://[::1]:8080/api/v1", true},
                      UrlCase{"httpsV6", "https://[2001:db8::1]/api/v1", true},
                      UrlCase{"httpRemote", "http://corvane.example.com/api/v1", false},
                      UrlCase{"httpLookalikeLoopback", "http://127.0.0.1.example.com/api/v1", false},
                      UrlCase{"httpPrivateAddress", "http://192.168.1.2/api/v1", false},
                      UrlCase{"userInfo", "https://ana:secret@corvane.example.com/api/v1", false},
                      UrlCase{"otherScheme", "ftp://corvane.example.com/api/v1", false},
                      UrlCase{"noScheme", "corvane.example.com/api/v1", false},
                      UrlCase{"noHost", "https:///api/v1", false},
                      UrlCase{"space", "https://corvane example.com/api/v1", false},
                      UrlCase{"spaceInPath", "https://corvane.example.com/api v1", false},
                      UrlCase{"portZero", "https://corvane.example.com:0/api/v1", false},
                      UrlCase{"portTooLarge", "https://corvane.example.com:70000/api/v1", false},
                      UrlCase{"queryInBase", "https://corvane.example.com/api/v1?x=1", false},
                      UrlCase{"nonAscii", "https://corvané.example.com/api/v1", false},
                      UrlCase{"empty", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ServiceEndpointTest, TrailingSlashOfTheBaseIsDropped) {
    EXPECT_EQ(ServiceEndpoint("https://s.example/api/v1/").urlFor("/login.php"),
              "https://s.example/api/v1/login.php");
}

TEST(ServiceEndpointTest, ThePathMustBeUrlTextToo) {
    const ServiceEndpoint endpoint("https://s.example/api/v1");
    EXPECT_FALSE(endpoint.urlFor("/devices/get_config.php?mac_device_id=1 2"));
    EXPECT_FALSE(endpoint.urlFor("/devices/x.php#frag"));
    EXPECT_FALSE(endpoint.urlFor("/devices/x.php?%zz"));
    EXPECT_TRUE(endpoint.urlFor("/devices/x.php?a=%2B"));
}

TEST(ServiceEndpointTest, TheConfiguredUrlOverridesTheBuildDefault) {
    EXPECT_EQ(ServiceEndpoint::fromSetting("http://127.0.0.1:9999/api/v1").baseURL(),
              "http://127.0.0.1:9999/api/v1");
    EXPECT_EQ(ServiceEndpoint::fromSetting("").baseURL(), ServiceEndpoint::builtInURL());
    const ServiceEndpoint builtIn = ServiceEndpoint::fromSetting(std::nullopt);
    EXPECT_TRUE(builtIn.isUsable());
    EXPECT_TRUE(builtIn.baseURL().ends_with("/api/v1"));
}

// --- form bodies ----------------------------------------------------------------

TEST(FormEncodingTest, OnlyUnreservedCharactersStayLiteral) {
    EXPECT_EQ(form::encodeValue("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(form::encodeValue("a b+c&d=e/f%"), "a%20b%2Bc%26d%3De%2Ff%25");
    EXPECT_EQ(form::encodeValue("ñ"), "%C3%B1");
}

TEST(FormEncodingTest, PasswordsArriveIntactAfterFormDecoding) {
    for (const std::string password : {"p&ss=w+rd", "+ leading", "a%20b", "ñandú~!*'()"}) {
        const auto decoded = server::FormDecoder::decode(
            form::encode({{"email", "ana@example.com"}, {"password", password}}));
        ASSERT_TRUE(decoded) << password;
        EXPECT_EQ(decoded->at("password"), password);
        EXPECT_EQ(decoded->at("email"), "ana@example.com");
    }
}

// --- requests and replies -----------------------------------------------------

class ServiceClientTest : public ServiceFixture {};

TEST_F(ServiceClientTest, RequestsCarryOneContentTypeAndTheSixtySecondTimeOut) {
    answer(R"({})");
    client.getJSON("devices/get_config.php?mac_device_id=3", [](JsonReply) {});
    client.postJSON("devices/update_config.php", {{"mac_device_id", 3}, {"force", true}},
                    [](JsonReply) {});
    client.postForm("/login.php", {{"email", "a@b.c"}}, [](JsonReply) {});
    ASSERT_EQ(http.requests.size(), 3u);

    const auto& get = http.requests[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.url, url("devices/get_config.php?mac_device_id=3"));
    EXPECT_FALSE(get.contentType);
    EXPECT_TRUE(get.body.empty());

    const auto& post = http.requests[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.contentType, "application/json");
    EXPECT_EQ(bodyOf(post), (json::Value{{"mac_device_id", 3}, {"force", true}}));

    EXPECT_EQ(http.requests[2].url, std::string(kBase) + "/login.php");
    EXPECT_EQ(http.requests[2].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(http.requests[2].body, "email=a%40b.c");
    for (const auto& r : http.requests) EXPECT_EQ(r.timeout, seconds(60));
}

TEST_F(ServiceClientTest, ABodyThatCannotBeSerialisedIsSentEmpty) {
    answer(R"({})");
    client.postJSON("devices/update_config.php", {{"name", std::string("\xff\xfe")}}, [](JsonReply) {});
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_TRUE(http.requests[0].body.empty());
}

TEST_F(ServiceClientTest, AnUnusableUrlSendsNothingAndNeverCompletes) {
    ServiceClient refused(http, ServiceEndpoint("http://corvane.example.com/api/v1"));
    bool completed = false;
    EXPECT_FALSE(refused.getJSON("devices/get_config.php?mac_device_id=1",
                                 [&](JsonReply) { completed = true; }));
    EXPECT_FALSE(refused.postForm("/login.php", {}, [&](JsonReply) { completed = true; }));
    loop.advanceSeconds(120);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_FALSE(completed);
}

TEST_F(ServiceClientTest, CompletesOnTheLoopNeverInsideTheCall) {
    answer(R"({"ok":true})");
    int completions = 0;
    client.getJSON("x.php", [&](JsonReply) { ++completions; });
    EXPECT_EQ(completions, 0);
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
}

struct ReplyCase {
    const char* name;
    HttpResult delivered;
    // Expected: an object, the invalid-reply error, or a transport error.
    enum class Outcome { object, invalid, transport } outcome;
    HttpError::Kind kind = HttpError::Kind::other;
};

class ReplyShapeTest : public ServiceFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyShapeTest, OnlyATopLevelObjectCounts) {
    http.responder = [](const HttpRequest&) { return GetParam().delivered; };
    std::optional<JsonReply> got;
    client.getJSON("devices/get_config.php?mac_device_id=1", [&](JsonReply r) { got = std::move(r); });
    loop.runUntilIdle();
    ASSERT_TRUE(got);
    switch (GetParam().outcome) {
        case ReplyCase::Outcome::object:
            EXPECT_TRUE(got->object());
            break;
        case ReplyCase::Outcome::invalid:
            ASSERT_TRUE(got->error());
            EXPECT_EQ(got->error()->domain, "MacDeviceConfigService");
            EXPECT_EQ(got->error()->code, -1);
            break;
        case ReplyCase::Outcome::transport:
            ASSERT_TRUE(got->error());
            EXPECT_EQ(got->error()->transportKind, GetParam().kind);
            break;
    }
}

HttpResult reply(int status, std::string body) { return HttpResponse{status, std::move(body)}; }

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyShapeTest,
    ::testing::Values(
        ReplyCase{"object", reply(200, R"({"status":"success"})"), ReplyCase::Outcome::object},
        ReplyCase{"objectWithServerError", reply(500, R"({"status":"error","message":"x"})"),
                  ReplyCase::Outcome::object},
        ReplyCase{"objectWithNotFound", reply(404, R"({})"), ReplyCase::Outcome::object},
        ReplyCase{"noBody", reply(200, ""), ReplyCase::Outcome::invalid},
        ReplyCase{"html", reply(502, "<html>Bad Gateway</html>"), ReplyCase::Outcome::invalid},
        ReplyCase{"array", reply(200, R"([{"config":{}}])"), ReplyCase::Outcome::invalid},
        ReplyCase{"number", reply(200, "42"), ReplyCase::Outcome::invalid},
        ReplyCase{"string", reply(200, R"("ok")"), ReplyCase::Outcome::invalid},
        ReplyCase{"null", reply(200, "null"), ReplyCase::Outcome::invalid},
        ReplyCase{"truncated", reply(200, R"({"config":{)"), ReplyCase::Outcome::invalid},
        ReplyCase{"notUtf8", reply(200, "{\"name\":\"\xc3\x28\"}"), ReplyCase::Outcome::invalid},
        ReplyCase{"latin1", reply(200, "{\"name\":\"Jos\xe9\"}"), ReplyCase::Outcome::invalid},
        ReplyCase{"oversized",
                  reply(200, "{\"pad\":\"" + std::string(HttpTransport::maxReplyBytes, 'x') + "\"}"),
                  ReplyCase::Outcome::transport, HttpError::Kind::replyTooLarge},
        ReplyCase{"cannotConnect", HttpError{HttpError::Kind::cannotConnect, "refused"},
                  ReplyCase::Outcome::transport, HttpError::Kind::cannotConnect},
        ReplyCase{"timedOut", HttpError{HttpError::Kind::timedOut, "60 s"},
                  ReplyCase::Outcome::transport, HttpError::Kind::timedOut}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvane::testing
