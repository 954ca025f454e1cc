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

// Login guessing. Each step makes `times` logins (waiting `waitBefore`
// ahead of each) and expects the last one to get `status`.
struct LoginStep {
  std::string address;  // "*": a new address for every login
  std::string email;    // "*": a new (unknown) account for every login
  bool rightPassword;
  int times;
  std::chrono::seconds waitBefore;
  int status;
};

struct LoginCase {
  const char* name;
  std::vector<LoginStep> steps;
};

class LoginGuessing : public AccountApi, public ::testing::WithParamInterface<LoginCase> {
 protected:
  void SetUp() override {
    registerUser("ana@example.com");
    registerUser("bo@example.com");
  }
};

TEST_P(LoginGuessing, TheOwnerGetsInAndGuessersAreSlowedDown) {
  int fresh = 0;
  for (std::size_t s = 0; s < GetParam().steps.size(); ++s) {
    const auto& step = GetParam().steps[s];
    SCOPED_TRACE("step " + std::to_string(s));
    int status = 0;
    for (int i = 0; i < step.times; ++i) {
      now += step.waitBefore;
      ++fresh;
      remoteAddress = step.address == "*" ? "10.9." + std::to_string(fresh / 250) + "." + std::to_string(fresh % 250)
                                          : step.address;
      const auto email = step.email == "*" ? "guess" + std::to_string(fresh) + "@example.com" : step.email;
      status = postForm("/login.php",
                        "email=" + email + "&password=" + (step.rightPassword ? "correct+horse" : "wrong+guess"))
                   .status;
    }
    EXPECT_EQ(status, step.status);
  }
}

using std::chrono::seconds;
const std::string kAna = "ana@example.com";
const std::string kBo = "bo@example.com";
constexpr seconds kNoWait{0};
constexpr seconds kQuarterHour{15 * 60};

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginGuessing,
    ::testing::Values(
        // Someone guessing at Ana's account from elsewhere does not lock her out.
        LoginCase{"OthersGuessesDoNotLockTheOwnerOut",
                  {{"10.6.6.6", kAna, false, 20, kNoWait, 429}, {"10.0.0.1", kAna, true, 1, kNoWait, 200}}},
        // From one address: three free guesses, then waits of 1 s, 2 s, ...;
        // a refused attempt counts nothing, the right password after the
        // wait gets in.
        LoginCase{"OneAddressBacksOffMoreWithEveryFailure",
                  {{"10.0.0.1", kAna, false, 3, kNoWait, 401},
                   {"10.0.0.1", kAna, true, 1, kNoWait, 429},
                   {"10.0.0.1", kAna, false, 1, seconds(1), 401},
                   {"10.0.0.1", kAna, true, 1, seconds(1), 429},
                   {"10.0.0.1", kAna, true, 1, seconds(1), 200},
                   // Success starts the address over with three free guesses.
                   {"10.0.0.1", kAna, false, 3, kNoWait, 401}}},
        LoginCase{"TheBackOffStopsGrowingAtAQuarterHour",
                  {{"10.0.0.1", kAna, false, 3, kNoWait, 401},
                   {"10.0.0.1", kAna, false, 12, kQuarterHour, 401},
                   {"10.0.0.1", kAna, true, 1, kQuarterHour - seconds(1), 429},
                   {"10.0.0.1", kAna, true, 1, seconds(1), 200}}},
        // Bo mistyping behind the office NAT does not lock Ana out there.
        LoginCase{"ANeighbourBehindTheSameNatStillLogsIn",
                  {{"10.0.0.1", kBo, false, 5, kNoWait, 429}, {"10.0.0.1", kAna, true, 1, kNoWait, 200}}},
        // A hundred addresses guessing once each reach the account's
        // ceiling: those addresses are refused even the right password, a
        // clean address is let through, and one wrong guess spends it.
        LoginCase{"TheAccountCeilingStopsOnlyAddressesThatFailed",
                  {{"*", kAna, false, 100, kNoWait, 401},
                   {"10.9.0.1", kAna, true, 1, seconds(2), 429},
                   {"192.168.1.20", kAna, true, 1, kNoWait, 200},
                   {"192.168.1.30", kAna, false, 1, kNoWait, 401},
                   {"192.168.1.30", kAna, true, 1, seconds(2), 429},
                   {"10.9.0.1", kAna, true, 1, kQuarterHour, 200}}},
        // One address guessing across many accounts.
        LoginCase{"OneAddressAcrossManyAccounts",
                  {{"10.6.6.6", "*", false, 300, kNoWait, 401},
                   {"10.6.6.6", kAna, true, 1, kNoWait, 429},
                   {"10.0.0.2", kAna, true, 1, kNoWait, 200},
                   {"10.6.6.6", kAna, true, 1, kQuarterHour, 200}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountApi, SuccessfulLoginsUseUpNoAllowance) {
  registerUser();
  // More successes from one address than any failure allowance...
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(postForm("/login.php", "email=ana@example.com&password=correct+horse").status, 200) << i;
  }
  // ...and a success starts the address's guesses over: 2 + 2 wrong never
  // make the owner wait (a third would: three failures in a row do).
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2; ++i) EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=wrong").status, 401);
    EXPECT_EQ(postForm("/login.php", "email=ana@example.com&password=correct+horse").status, 200);
  }
}

TEST_F(AccountApi, RegistrationsAreLimitedPerAddress) {
  const auto attempt = [&](int i) {
    return postForm("/register.php", "name=N&email=n" + std::to_string(i) + "@example.com&password=long+enough");
  };
  for (int i = 0; i < 10; ++i) ASSERT_EQ(attempt(i).status, 200) << i;
  const auto refused = attempt(10);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(json(refused).at("error"), "too_many_attempts");
  EXPECT_FALSE(storage.begin(false)->findUserByEmail("n10@example.com"));

  remoteAddress = "10.0.0.2";
  EXPECT_EQ(attempt(11).status, 200);
  remoteAddress = "127.0.0.1";
  now += std::chrono::hours(1);
  EXPECT_EQ(attempt(12).status, 200);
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
