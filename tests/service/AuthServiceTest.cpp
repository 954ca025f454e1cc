/*
 * Checks how AuthService reports login, registration and pairing-code redemption against replies
 * scripted through ServiceFixture's http.responder, with loop.runUntilIdle() letting each reply
 * arrive before the outcomes are read. A parameterised table drives each operation through
 * transport errors and bad or rejected replies, and expects exactly one outcome with no display
 * name, the expected message and no stored user id. Separate tests cover successful logins,
 * registration followed by a login, redemption, and a service destroyed before its reply comes.
 */
#include <gtest/gtest.h>

#include "service/ServiceFixture.hpp"

namespace corvane::testing {
namespace {

// Chooses which AuthService call a row makes.
enum class Operation { login, registerAccount, redeem };

struct FailureCase {
    const char* name;
    Operation operation;
    // Either a response or a transport error, returned for every request the row's call sends.
    HttpResult delivered;
    // The expected message: a string-table key, or the literal text.
    const char* key;
    // Each row sets exactly one of key and literal; literal is read only when key is null.
    const char* literal;
};

class AuthFailureTest : public ServiceFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AuthFailureTest, EachFailureGivesItsMessage) {
    const auto& p = GetParam();
    http.responder = [&](const HttpRequest&) { return p.delivered; };
    std::vector<AuthService::Outcome> outcomes;
    // Each completion is appended, so the size check below shows the callback ran exactly once.
    const auto record = [&](AuthService::Outcome o) { outcomes.push_back(std::move(o)); };
    switch (p.operation) {
        case Operation::login:
            auth.login("ana@example.com", "pw", record);
            break;
        case Operation::registerAccount:
            auth.registerAccount("Ana", "ana@example.com", "pw", record);
            break;
        case Operation::redeem:
            auth.redeemPairingCode("123456", record);
            break;
    }
    // The reply is delivered through the loop, so without this run outcomes would still be empty.
    loop.runUntilIdle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].displayName);
    // For loginServerErrorMessage, status 500 with "message":"x" yields the text "x" itself, not a
    // table entry.
    EXPECT_EQ(outcomes[0].errorMessage, p.key ? l10n.text(L10nKey(p.key)) : std::string(p.literal));
    // None of the failures may store a user id.
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::userIdKey));
}

// An HttpResult holds either an HttpResponse or an HttpError; these helpers build the ones the
// table uses.
HttpResult reply(int status, const char* body) { return HttpResponse{status, body}; }
HttpResult refused() { return HttpError{HttpError::Kind::cannotConnect, "Connection refused"}; }
HttpResult slow() { return HttpError{HttpError::Kind::timedOut, "Timeout was reached"}; }
HttpResult untrusted() { return HttpError{HttpError::Kind::secureConnection, "self-signed"}; }

// Worked rows: a success status whose user has no id shows the reply's message ("no id"); an id
// given as "7" or as 0 counts as bad credentials; a 409 without a message gives invalid_response
// for registration, while login's 401 gives invalid_credentials and redemption's 404 gives the
// pairing-code message. The last argument names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    Failures, AuthFailureTest,
    ::testing::Values(
        FailureCase{"loginUnreachable", Operation::login, refused(), "service.error.cannot_connect", nullptr},
        FailureCase{"loginTimedOut", Operation::login, slow(), "service.error.timed_out", nullptr},
        FailureCase{"loginUntrusted", Operation::login, untrusted(), "service.error.secure_connection", nullptr},
        FailureCase{"loginNoBody", Operation::login, reply(200, ""), "auth.error.invalid_response", nullptr},
        FailureCase{"loginArray", Operation::login, reply(200, "[]"), "auth.error.invalid_response", nullptr},
        FailureCase{"loginRejected", Operation::login, reply(401, R"({"status":"error"})"), "auth.error.invalid_credentials", nullptr},
        FailureCase{"loginServerErrorMessage", Operation::login, reply(500, R"({"status":"error","message":"x"})"), nullptr, "x"},
        FailureCase{"loginSuccessWithoutId", Operation::login, reply(200, R"({"status":"success","user":{"name":"Ana"},"message":"no id"})"), nullptr, "no id"},
        FailureCase{"loginIdAsText", Operation::login, reply(200, R"({"status":"success","user":{"id":"7"}})"), "auth.error.invalid_credentials", nullptr},
        FailureCase{"loginIdZero", Operation::login, reply(200, R"({"status":"success","user":{"id":0}})"), "auth.error.invalid_credentials", nullptr},
        FailureCase{"loginUserNotObject", Operation::login, reply(200, R"({"status":"success","user":7})"), "auth.error.invalid_credentials", nullptr},
        FailureCase{"loginMessageNotText", Operation::login, reply(200, R"({"status":"error","message":5})"), "auth.error.invalid_credentials", nullptr},
        FailureCase{"registerUnreachable", Operation::registerAccount, refused(), "service.error.cannot_connect", nullptr},
        FailureCase{"registerNotJson", Operation::registerAccount, reply(502, "<html>"), "auth.error.invalid_response", nullptr},
        FailureCase{"registerRejected", Operation::registerAccount, reply(409, R"({"status":"error"})"), "auth.error.invalid_response", nullptr},
        FailureCase{"registerMessage", Operation::registerAccount, reply(409, R"({"status":"error","message":"taken"})"), nullptr, "taken"},
        FailureCase{"redeemUnreachable", Operation::redeem, refused(), "service.error.cannot_connect", nullptr},
        FailureCase{"redeemNotJson", Operation::redeem, reply(200, "ok"), "auth.error.invalid_response", nullptr},
        FailureCase{"redeemRejected", Operation::redeem, reply(404, R"({"status":"error"})"), "connection.pairing_code.invalid", nullptr},
        FailureCase{"redeemMessage", Operation::redeem, reply(404, R"({"status":"error","message":"expired"})"), nullptr, "expired"}),
    [](const auto& row) { return std::string(row.param.name); });

// The second login has a null name, so its outcome falls back to the email, and the stored user id
// ends as 8 because the second login overwrote the 7.
TEST_F(ServiceFixture, LoginStoresTheUserAndNamesThemOrFallsBackToTheEmail) {
    answer(R"({"status":"success","user":{"id":7,"name":"Ana"}})");
    std::vector<AuthService::Outcome> outcomes;
    auth.login("ana@example.com", "p&ss=w+rd", [&](AuthService::Outcome o) { outcomes.push_back(o); });
    loop.runUntilIdle();
    answer(R"({"status":"success","user":{"id":8,"name":null}})");
    auth.login("bea@example.com", "pw", [&](AuthService::Outcome o) { outcomes.push_back(o); });
    loop.runUntilIdle();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].displayName, "Ana");
    EXPECT_FALSE(outcomes[0].errorMessage);
    EXPECT_EQ(outcomes[1].displayName, "bea@example.com");
    EXPECT_EQ(defaults.integer(MacDeviceConfigService::userIdKey), 8);
    EXPECT_EQ(http.requests[0].url, std::string(kBase) + "/login.php");
    EXPECT_EQ(http.requests[0].method, "POST");
    EXPECT_EQ(http.requests[0].contentType, "application/x-www-form-urlencoded");
}

TEST_F(ServiceFixture, RegisteringLogsInWithTheSameCredentialsAndCompletesOnce) {
    // The responder tells the two calls apart by URL: register.php gets a bare success, while the
    // login that follows gets the user.
    http.responder = [](const HttpRequest& r) {
        return HttpResult(HttpResponse{200, r.url.ends_with("/register.php")
                                                ? R"({"status":"success"})"
                                                : R"({"status":"success","user":{"id":7,"name":"Ana"}})"});
    };
    std::vector<AuthService::Outcome> outcomes;
    auth.registerAccount("Ana", "ana@example.com", "a+b&c", [&](AuthService::Outcome o) { outcomes.push_back(o); });
    loop.runUntilIdle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].displayName, "Ana");
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_TRUE(http.requests[1].url.ends_with("/login.php"));
    // The password is form-encoded in both bodies: + becomes %2B and & becomes %26, so neither
    // splits the field.
    EXPECT_NE(http.requests[0].body.find("password=a%2Bb%26c"), std::string::npos);
    EXPECT_NE(http.requests[1].body.find("password=a%2Bb%26c"), std::string::npos);
    EXPECT_NE(http.requests[1].body.find("email=ana%40example.com"), std::string::npos);
}

TEST_F(ServiceFixture, APairingCodeWithoutANameLogsInWithAnEmptyName) {
    answer(R"({"status":"success","user":{"id":7}})");
    std::optional<AuthService::Outcome> outcome;
    // The code is sent exactly as typed, space included, in a JSON body.
    auth.redeemPairingCode("123 456", [&](AuthService::Outcome o) { outcome = o; });
    loop.runUntilIdle();
    ASSERT_TRUE(outcome);
    // A missing name gives an empty display name here, unlike login, where a null name falls back
    // to the email.
    EXPECT_EQ(outcome->displayName, "");
    EXPECT_EQ(defaults.integer(MacDeviceConfigService::userIdKey), 7);
    EXPECT_EQ(http.requests[0].url, std::string(kBase) + "/devices/redeem_pairing_code.php");
    EXPECT_EQ(http.requests[0].contentType, "application/json");
    EXPECT_EQ(bodyOf(http.requests[0]), (json::Value{{"code", "123 456"}}));
}

TEST_F(ServiceFixture, NothingIsReportedOnceTheServiceIsGone) {
    answer(R"({"status":"success","user":{"id":7}})");
    int completions = 0;
    {
        // The service is destroyed before the loop runs, so the reply arrives after it is gone;
        // neither the callback nor the stored id may follow.
        AuthService shortLived(client, defaults, l10n, config);
        shortLived.login("a@b.c", "pw", [&](AuthService::Outcome) { ++completions; });
    }
    loop.runUntilIdle();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::userIdKey));
}

}  // namespace
}  // namespace corvane::testing
