/*
 * Decides once, at construction, whether the base URL may be sent to, and then joins request paths
 * onto it. checkBase splits the trimmed base into scheme, authority and tail, and refuses
 * credentials. It checks the host as a name or an IPv6 literal, with an optional port, and
 * requires https unless the host is loopback. The tail may only be a path. urlFor checks each
 * request path with the same character rule. fromSetting prefers the environment value and logs an
 * unusable choice without showing it.
 */
#include "service/ServiceEndpoint.hpp"

#include <cctype>
#include <cstdlib>

#include "support/Log.hpp"

#ifndef CORVANE_DEFAULT_SERVICE_URL
#error "the build sets CORVANE_DEFAULT_SERVICE_URL (src/service/CMakeLists.txt)"
#endif

namespace corvane {

namespace {

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Path and query characters of RFC 3986; "%" only as the start of an escape.
// No fragment: nothing after "#" would reach the service.
bool isUrlTail(std::string_view text) {
    static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/?";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) continue;
        if (c == '%') {
            // An escape needs two hex digits after the percent sign: "%2F" passes and the loop
            // skips both digits, while a trailing "%" or "%2" fails.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
            continue;
        }
        // The byte test keeps non-ASCII bytes out, so UTF-8 text in a path must arrive
        // percent-escaped.
        if (static_cast<unsigned char>(c) < 0x80 && kAllowed.find(c) != std::string_view::npos) {
            continue;
        }
        return false;
    }
    return true;
}

bool isHostName(std::string_view host) {
    // Only letters, digits, dots and hyphens are allowed, and the name may not start with a dot or
    // a hyphen.
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (const char c : host) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-') return false;
    }
    return true;
}

bool isIPv6Literal(std::string_view host) {
    // Both brackets plus at least two characters inside, so "[::]" is the shortest accepted; the
    // inside is checked only for hex digits, colons and dots.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    for (const char c : host.substr(1, host.size() - 2)) {
        if (!isHexDigit(c) && c != ':' && c != '.') return false;
    }
    return true;
}

bool isPort(std::string_view port) {
    // Allowing at most five digits before converting keeps strtol in range; the value must then
    // lie in 1–65535, so "0" and "70000" both fail.
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    }
    const long value = std::strtol(std::string(port).c_str(), nullptr, 10);
    return value >= 1 && value <= 65535;
}

}  // namespace

std::string_view ServiceEndpoint::builtInURL() { return CORVANE_DEFAULT_SERVICE_URL; }

ServiceEndpoint::ServiceEndpoint(std::string baseURL) : baseURL_(std::move(baseURL)) {
    // "…/api/v1/" and "…/api/v1" name the same base; paths bring their own "/".
    while (baseURL_.size() > 1 && baseURL_.back() == '/') baseURL_.pop_back();
    usable_ = checkBase(baseURL_);
}

ServiceEndpoint ServiceEndpoint::fromSetting(const std::optional<std::string>& configured) {
    const bool fromVariable = configured && !configured->empty();
    ServiceEndpoint endpoint(fromVariable ? *configured : std::string(builtInURL()));
    if (!endpoint.isUsable()) {
        // The URL itself stays out of the log: a rejected one may carry a password.
        logLine(std::string("MacDeviceConfigService: URL del servicio no válida (") +
                (fromVariable ? "CORVANE_SERVICE_URL" : "valor de compilación") +
                "); no se enviará ninguna petición");
    }
    return endpoint;
}

bool ServiceEndpoint::isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const auto end = std::min(host.find('.', start), host.size());
        const auto part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3) return false;
        for (const char c : part) {
            if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
        }
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool ServiceEndpoint::checkBase(std::string_view url) {
    bool secure = false;
    std::string_view rest;
    if (url.starts_with("https://")) {
        secure = true;
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    const auto pathStart = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, pathStart);
    const std::string_view tail = pathStart == std::string_view::npos ? std::string_view{}
                                                                      : rest.substr(pathStart);
    // An "@" anywhere before the path means user information, which is refused outright.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        const auto after = authority.substr(close + 1);
        // Only nothing or ":port" may follow the closing bracket: "[::1]:8080" passes and "[::1]x"
        // fails.
        if (!after.empty() && (after.front() != ':' || !isPort(after.substr(1)))) return false;
        if (!isIPv6Literal(host)) return false;
    } else {
        const auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            if (!isPort(authority.substr(colon + 1))) return false;
        }
        if (!isHostName(host)) return false;
    }
    if (!secure && !isLoopbackHost(host)) return false;
    // The base ends where request paths begin: no query of its own.
    if (!tail.empty() && tail.front() != '/') return false;
    if (tail.find('?') != std::string_view::npos) return false;
    return isUrlTail(tail);
}

std::optional<std::string> ServiceEndpoint::urlFor(std::string_view path) const {
    // The path is checked with the same character rule as the base's tail, so a "#" or a space in
    // it means nothing is sent.
    if (!usable_ || !isUrlTail(path)) return std::nullopt;
    std::string url = baseURL_;
    url.append(path);
    return url;
}

}  // namespace corvane
