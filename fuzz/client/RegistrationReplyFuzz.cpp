// The account creation reply; a success logs in at once, and the login is
// answered with the same body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/AccountReplyFuzz.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ClientHarness client(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::AccountOutcomeCheck check;
    client.auth.registerAccount("Ana", "ana@example.com", fuzz::AccountOutcomeCheck::password,
                                check.completion());
    client.settle();
    check.verify(client);
    return 0;
}
