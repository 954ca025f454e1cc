#include "api/AccountApi.hpp"

#include <algorithm>
#include <cctype>

#include "api/Access.hpp"
#include "api/ApiError.hpp"
#include "api/Views.hpp"
#include "core/Stamp.hpp"

namespace corvane::server {
namespace {

constexpr std::size_t kMinPasswordBytes = 8;

std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool plausibleEmail(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
         std::none_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

// Runs with Transactions::Own: authenticate() reads in a transaction of its
// own and checks the password with none open; nothing is written.
nlohmann::json login(ApiContext& context) {
  const auto fields = context.formBody();
  const auto user = AccountApi::authenticate(context, fields.string("email", AccountApi::kMaxEmailBytes),
                                             fields.string("password", AccountApi::kMaxPasswordBytes));
  return success({{"user", Views::user(user)}});
}

ApiError emailTaken() {
  return ApiError(409, "email_taken", "an account with this e-mail already exists");
}

// Runs with Transactions::Own: the slow hash happens between two short
// transactions, with none open.
nlohmann::json registerAccount(ApiContext& context) {
  const auto fields = context.formBody();
  UserRecord user;
  user.name = fields.string("name", 200);
  user.email = fields.string("email", AccountApi::kMaxEmailBytes);
  const auto password = fields.string("password", AccountApi::kMaxPasswordBytes);
  if (!plausibleEmail(user.email)) throw ApiError(400, "invalid_field", "\"email\" is not an e-mail address");
  if (password.size() < kMinPasswordBytes) {
    throw ApiError(400, "weak_password", "the password needs at least 8 characters");
  }
  // Every attempt counts, successful or not: an address is not an account
  // factory, and each attempt costs a hash.
  if (!context.throttle.tryAttempt({{"register:" + context.request.remoteAddress, context.options.registerRule}},
                                   context.now)) {
    throw ApiError(429, "too_many_attempts", "too many new accounts from this address, try again later");
  }
  const auto taken = [&] { return context.storage().findUserByEmail(user.email).has_value(); };
  if (context.inTransaction(false, taken)) throw emailTaken();
  {
    const HashSlots::Slot slot(context.hashSlots);
    user.passwordHash = context.hasher.hash(password);
  }
  user.createdAt = context.nowStamp();
  context.inTransaction(true, [&] {
    // Someone may have taken the address while the password was hashed.
    if (taken()) throw emailTaken();
    user.id = context.freshId([&](std::int64_t id) { return context.storage().findUser(id).has_value(); });
    context.storage().insertUser(user);
  });
  return success({{"user", Views::user(user)}});
}

nlohmann::json redeemPairingCode(ApiContext& context) {
  const auto fields = context.jsonBody();
  std::string code;
  // Codes are read aloud and typed: case, spaces and dashes do not matter.
  for (unsigned char c : fields.string("code", 64)) {
    if (c != ' ' && c != '-') code.push_back(static_cast<char>(std::toupper(c)));
  }
  const auto addressKey = "pairing:" + context.request.remoteAddress;
  if (!context.throttle.tryAttempt({{addressKey, context.options.pairingCodeRule}}, context.now)) {
    throw ApiError(429, "too_many_attempts", "too many attempts, try again later");
  }
  const auto record = context.storage().findPairingCode(code);
  const auto expires = record ? Stamp::parse(record->expiresAt) : std::nullopt;
  if (!record || record->usedAt || !expires || context.now >= *expires) {
    throw ApiError(400, "invalid_pairing_code", "the pairing code is unknown, used or expired");
  }
  context.storage().markPairingCodeUsed(code, context.nowStamp());
  const auto user = Access::user(context, record->userId);
  context.throttle.forgive(addressKey, context.now);
  return success({{"user", Views::user(user)}});
}

}  // namespace

UserRecord AccountApi::authenticate(ApiContext& context, const std::string& email, const std::string& password) {
  const auto account = lowerAscii(email);
  const auto& address = context.request.remoteAddress;
  const auto pairKey = "login:" + account + "|" + address;
  const auto accountKey = "account:" + account;
  const auto addressKey = "address:" + address;
  // The account's ceiling stops only addresses that have failed on this
  // account themselves: however many guesses others make, the owner's
  // first try from a clean address gets through.
  const bool cleanAddress = context.throttle.failures(pairKey, context.now) == 0;
  // Counted as a failure up front and taken back on success: logins hashing
  // side by side cannot get more guesses than the limits.
  if (!context.throttle.tryAttempt({{pairKey, context.options.loginRule},
                                    {addressKey, context.options.addressRule},
                                    {accountKey, context.options.accountCeiling, !cleanAddress}},
                                   context.now)) {
    throw ApiError(429, "too_many_attempts", "too many failed logins, try again later");
  }
  const auto user = context.inTransaction(false, [&] { return context.storage().findUserByEmail(email); });
  // No transaction is open while the hash is checked. An unknown e-mail
  // costs the same hashing work as a wrong password, so the reply time does
  // not tell which accounts exist.
  const bool valid = [&] {
    const HashSlots::Slot slot(context.hashSlots);
    return context.hasher.verify(user ? user->passwordHash : context.hasher.decoyHash(), password) && user;
  }();
  if (!valid) throw invalidCredentials();
  context.throttle.reset(pairKey);
  context.throttle.forgive(accountKey, context.now);
  context.throttle.forgive(addressKey, context.now);
  return *user;
}

ApiError AccountApi::invalidCredentials() {
  return ApiError(401, "invalid_credentials", "wrong e-mail or password");
}

void AccountApi::addRoutes(RouteTable& routes, const RouterOptions& options) {
  using enum RouteTable::Transactions;
  routes.addJson("POST", "/login.php", login, options.maxBodyBytes, Own);
  routes.addJson("POST", "/register.php", registerAccount, options.maxBodyBytes, Own);
  routes.addJson("POST", "/devices/redeem_pairing_code.php", redeemPairingCode, options.maxBodyBytes);
}

}  // namespace corvane::server
