/*
 * Sends the account requests to the service and turns each reply into an Outcome that holds either
 * a display name or a message to show. Login and pairing share loggedIn, which stores the user id
 * only for a success reply naming a positive id, while registration chains into a login with the
 * same credentials. Failed or unusable replies go through failureMessage; refusals by the service
 * prefer the reply's own message and fall back to a localized text. Each reply callback is wrapped
 * by guard_, and logout only clears the stored id and stops configuration sync.
 */
#include "service/AuthService.hpp"

#include "service/MacDeviceConfigService.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {

constexpr std::string_view kLog = "AuthService: ";

}  // namespace

AuthService::AuthService(ServiceClient& client, Preferences& defaults,
                         const Localization& localization, MacDeviceConfigService& configService)
    : client_(client),
      defaults_(defaults),
      localization_(localization),
      configService_(configService) {}

std::string AuthService::failureMessage(const ServiceError& error) const {
    // An unusable reply gets its own text and is not logged; every transport failure below is
    // logged with its detail before it is mapped to a text.
    if (error.isInvalidReply()) return localization_.text(L10nKey("auth.error.invalid_response"));
    logLine(std::string(kLog) + "el servicio no respondió -- " + error.detail);
    // A failure without a transport kind counts as other and falls through to the generic network
    // text.
    switch (error.transportKind.value_or(HttpError::Kind::other)) {
        case HttpError::Kind::cannotConnect:
            return localization_.text(L10nKey("service.error.cannot_connect"));
        case HttpError::Kind::timedOut:
            return localization_.text(L10nKey("service.error.timed_out"));
        case HttpError::Kind::secureConnection:
            return localization_.text(L10nKey("service.error.secure_connection"));
        case HttpError::Kind::replyTooLarge:
            return localization_.text(L10nKey("service.error.reply_too_large"));
        case HttpError::Kind::other:
            break;
    }
    return localization_.text(L10nKey("service.error.network"));
}

// The account of a successful login or pairing reply, stored; none when the
// reply does not name one. An id below 1 would read as "nobody logged in"
// everywhere, so it does not count as a login.
std::optional<AuthService::Outcome> AuthService::loggedIn(
    const json::Value& reply, const std::optional<std::string>& fallbackName) {
    // Any status but "success", a missing one included, is not a login, and the caller then shows
    // the reply's message.
    if (json::stringMember(reply, "status") != "success") return std::nullopt;
    const json::Value* user = json::objectMember(reply, "user");
    // When the user member is absent, id stays empty and the check below rejects the reply.
    const auto id = user ? json::integerMember(*user, "id") : std::nullopt;
    if (!id || *id < 1) return std::nullopt;
    // The id is stored before the outcome is returned, so the account already counts as logged in
    // when this returns a value.
    defaults_.set(MacDeviceConfigService::userIdKey, *id);
    logLine(std::string(kLog) + "sesión iniciada -- user_id " + std::to_string(*id));
    // Without a name in the reply the fallback is used: the email for a login, an empty string for
    // pairing.
    auto name = json::stringMember(*user, "name");
    return Outcome{name ? std::move(name) : fallbackName, std::nullopt};
}

void AuthService::login(const std::string& email, const std::string& password,
                        Completion completion) {
    client_.postForm(
        "/login.php", {{"email", email}, {"password", password}},
        guard_([this, email,
         completion = std::move(completion)](JsonReply reply) {
            // A failed request reports only the failure text; displayName stays empty.
            if (const auto* error = reply.error()) {
                completion({std::nullopt, failureMessage(*error)});
                return;
            }
            // The email is the display name when the reply's user has no name.
            if (auto outcome = loggedIn(*reply.object(), email)) {
                completion(std::move(*outcome));
                return;
            }
            // A refusal or an id below 1 ends here, with the service's message when it sent one
            // and the invalid-credentials text otherwise.
            completion({std::nullopt, json::stringMember(*reply.object(), "message")
                                          .value_or(localization_.text(
                                              L10nKey("auth.error.invalid_credentials")))});
        }));
}

void AuthService::registerAccount(const std::string& name, const std::string& email,
                                  const std::string& password, Completion completion) {
    client_.postForm(
        "/register.php", {{"name", name}, {"email", email}, {"password", password}},
        guard_([this, email, password,
         completion = std::move(completion)](JsonReply reply) {
            if (const auto* error = reply.error()) {
                completion({std::nullopt, failureMessage(*error)});
                return;
            }
            const json::Value& object = *reply.object();
            // The reply's user is not read here; a fresh login is sent instead, and its outcome is
            // the one the caller receives.
            if (json::stringMember(object, "status") == "success") {
                logLine(std::string(kLog) + "cuenta creada; iniciando sesión");
                // completion is handed on, so it runs once, from the login's reply, and never from
                // this one.
                login(email, password, completion);
                return;
            }
            completion({std::nullopt,
                        json::stringMember(object, "message")
                            .value_or(localization_.text(L10nKey("auth.error.invalid_response")))});
        }));
}

void AuthService::redeemPairingCode(const std::string& code, Completion completion) {
    // Unlike login and registration, the code goes as a JSON body rather than a form.
    client_.postJSONBody(
        "/devices/redeem_pairing_code.php", {{"code", code}},
        guard_([this, completion = std::move(completion)](JsonReply reply) {
            if (const auto* error = reply.error()) {
                completion({std::nullopt, failureMessage(*error)});
                return;
            }
            // With an empty-string fallback, a pairing reply without a user name yields a
            // displayName that is set but empty, not none.
            if (auto outcome = loggedIn(*reply.object(), std::string())) {
                completion(std::move(*outcome));
                return;
            }
            completion({std::nullopt,
                        json::stringMember(*reply.object(), "message")
                            .value_or(localization_.text(L10nKey("connection.pairing_code.invalid")))});
        }));
}

void AuthService::logout() {
    // The id goes first, then sync stops, so whatever reads the stored id sees no login from here
    // on.
    defaults_.remove(MacDeviceConfigService::userIdKey);
    configService_.stopSync();
    logLine(std::string(kLog) + "sesión cerrada");
}

}  // namespace corvane
