#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The one base URL of the account and device service and the rule for what
// may be sent to it. The build carries a default; the environment variable
// CORVANE_SERVICE_URL replaces it (a local corvane-service, a staging host).
//
// A URL is usable when it is https, or http to a loopback host (the
// reference service on this machine), has no user name or password in it
// and holds only characters a URL may carry. Anything else sends nothing.
class ServiceEndpoint {
public:
    static constexpr std::string_view environmentVariable = "CORVANE_SERVICE_URL";
    static std::string_view builtInURL();

    explicit ServiceEndpoint(std::string baseURL);
    // `configured` (the environment variable's value as the program found
    // it) when set and not empty, else the build's URL. Logs one line when the
    // chosen URL is unusable.
    static ServiceEndpoint fromSetting(const std::optional<std::string>& configured);

    const std::string& baseURL() const { return baseURL_; }
    bool isUsable() const { return usable_; }
    // baseURL + path, or none when the whole is not a URL to send to.
    std::optional<std::string> urlFor(std::string_view path) const;

    static bool isLoopbackHost(std::string_view host);

private:
    static bool checkBase(std::string_view url);

    std::string baseURL_;
    bool usable_ = false;
};

}  // namespace corvane
