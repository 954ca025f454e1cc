// Accounts: register, login (form bodies), pairing codes, the login throttle.

#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

class AccountApi : public RouterFixture {};

TEST_F(AccountApi, RegisterThenLoginWithAPasswordFullOfFormMetacharacters) {
  // "p&ss=w+rd %" percent-encoded the way the desktop encodes form values.
  const std::string password = "p%26ss%3Dw%2Brd%20%25";
  auto reply = json(postForm("/register.php", "name=Ana%20Mar%C3%ADa&email=ana%40example.com&password=" + password));
  ASSERT_EQ(reply.at("status"), "success");

  const auto login = postForm("/login.php", "email=ana%40example.com&password=" + password);
  EXPECT_EQ(login.status, 200);
  reply = json(login);
  EXPECT_EQ(reply.at("status"), "success");
  EXPECT_TRUE(reply.at("user").at("id").is_number_integer());
  EXPECT_EQ(reply.at("user").at("name"), "Ana María");

  // The same password without its escapes is a different password.
  EXPECT_EQ(postForm("/login.php", "email=ana%40example.com&password=p&ss=w+rd").status, 401);
}

TEST_F(AccountApi, RegisterRefusals) {
  registerUser();
  struct Case {
    const char* body;
    int status;
    const char* error;
  } cases[] = {
      {"name=B&email=ANA@example.com&password=longenough", 409, "email_taken"},  // e-mail case does not matter
      {"name=B&email=not-an-email&password=longenough", 400, "invalid_field"},
      {"name=B&email=b@example.com&password=short", 400, "weak_password"},
      {"email=b@example.com&password=longenough", 400, "missing_field"},
      {"name=B&email=b@example.com&password=%FF%FEbadutf8", 400, "invalid_field"},
  };
  for (const auto& c : cases) {
    const auto response = postForm("/register.php", c.body);
    EXPECT_EQ(response.status, c.status) << c.body;
    EXPECT_EQ(json(response).at("error"), c.error) << c.body;
    EXPECT_TRUE(json(response).at("message").is_string());
  }
}

TEST_F(AccountApi, FailedLoginsAreThrottledPerAccountUntilTheWindowPasses) {
  registerUser();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=wrong").status, 401);
  // Even the right password is refused while the account is throttled.
  const auto throttled = postForm("/login.php", "email=ana@example.com&password=correct+horse");
  EXPECT_EQ(throttled.status, 429);
  EXPECT_EQ(json(throttled).at("error"), "too_many_attempts");

  now += std::chrono::minutes(15);
  EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=correct+horse").status, 200);
}

TEST_F(AccountApi, FailedLoginsAreThrottledPerAddressAcrossAccounts) {
  registerUser();
  for (int i = 0; i < 30; ++i) {
    postForm("/login.php", "email=guess" + std::to_string(i) + "@example.com&password=x");
  }
  EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=correct+horse").status, 429);
}

TEST_F(AccountApi, SuccessfulLoginsUseUpNoAllowance) {
  registerUser();
  // More successes from one address than its failure allowance (30)...
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(postForm("/login.php", "email=ana@example.com&password=correct+horse").status, 200) << i;
  }
  // ...and a success wipes the account's failures: 4 + 4 wrong stay under 5.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=wrong").status, 401);
    EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=correct+horse").status, 200);
  }
}

TEST_F(AccountApi, PairingCodeIsSingleUseAndExpires) {
  const auto userId = registerUser();
  const auto token = phoneLogin();
  const auto code = json(postJson("/mobile/create_pairing_code", nlohmann::json::object(), token)).at("code");

  // Typed with lower case and a dash, the way people read codes out.
  std::string typed = code.get<std::string>();
  typed.insert(4, "-");
  for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto reply = json(postJson("/devices/redeem_pairing_code.php", {{"code", typed}}));
  EXPECT_EQ(reply.at("status"), "success");
  EXPECT_EQ(reply.at("user").at("id"), userId);

  const auto again = postJson("/devices/redeem_pairing_code.php", {{"code", code}});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(json(again).at("error"), "invalid_pairing_code");

  const auto second = json(postJson("/mobile/create_pairing_code", nlohmann::json::object(), token)).at("code");
  now += std::chrono::minutes(10);
  EXPECT_EQ(postJson("/devices/redeem_pairing_code.php", {{"code", second}}).status, 400);
}

}  // namespace
}  // namespace corvane::server::testing
