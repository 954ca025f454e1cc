// The whole service on arbitrary requests, from an empty database each time.
// An input is a few requests separated by lines "%%":
//
//   POST /api/v1/register.php?lang=en
//   Content-Type: application/x-www-form-urlencoded
//
//   name=Ana&email=ana%40example.com&password=correct+horse
//   %%
//   GET /api/v1/devices/get_config.php?mac_device_id=1
//
// The random source counts up from zero, so tokens the service hands out
// are the same on every run and a corpus entry can use them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "FuzzCheck.hpp"
#include "Router.hpp"
#include "storage/SqliteStorage.hpp"

using namespace corvane::server;

namespace {

constexpr std::size_t kMaxRequests = 8;

std::string_view nextLine(std::string_view& text) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

Request parseRequest(std::string_view text) {
    const auto first = nextLine(text);
    const auto space = first.find(' ');
    const std::string method(first.substr(0, space));
    const auto target =
        space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
    std::vector<std::pair<std::string, std::string>> headers;
    while (!text.empty()) {
        const auto line = nextLine(text);
        if (line.empty()) break;
        const auto colon = line.find(':');
        const auto value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        headers.emplace_back(line.substr(0, colon),
                             value.substr(std::min(value.find_first_not_of(' '), value.size())));
    }
    // A query that is not form encoding still reaches the router, as the
    // front end would refuse it anyway: the path is what is left.
    auto request = Request::fromTarget(method, target, std::string(text));
    if (!request) {
        request = Request{};
        request->method = method;
        request->path = std::string(target.substr(0, target.find('?')));
        request->body = std::string(text);
        request->remoteAddress = "127.0.0.1";
    }
    request->headers = std::move(headers);
    return *request;
}

void checkResponse(const Response& response) {
    FUZZ_CHECK(response.status >= 100 && response.status <= 599);
    // Stored password hashes never leave the service, whatever was asked.
    FUZZ_CHECK(response.body.find("$argon2") == std::string::npos);
    if (response.contentType != "application/json") return;
    const auto body = nlohmann::json::parse(response.body, nullptr, false);
    FUZZ_CHECK(!body.is_discarded());
    if (response.status >= 400) {
        FUZZ_CHECK(body.is_object() && body.value("status", "") == "error");
        FUZZ_CHECK(body.contains("error") && body["error"].is_string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto hasher = std::make_shared<const PasswordHasher>(PasswordHasher::minimal());
    RouterOptions options;
    options.passwordCost = PasswordHasher::minimal();

    SqliteStorage storage(":memory:");
    const auto now =
        std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours{9};
    Router router(
        storage, [now] { return std::chrono::system_clock::time_point(now); },
        [counter = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
            for (auto& b : out) b = counter++;
        },
        options, hasher);

    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < kMaxRequests && !input.empty(); ++i) {
        const auto separator = input.find("\n%%\n");
        const auto one = input.substr(0, separator);
        input.remove_prefix(separator == std::string_view::npos ? input.size() : separator + 4);
        checkResponse(router.handle(parseRequest(one)));
    }
    return 0;
}
