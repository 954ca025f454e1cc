// The account's phone list, as the settings screen gets it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzCheck.hpp"
#include "client/ClientHarness.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ClientHarness client(std::string_view(reinterpret_cast<const char*>(data), size));
    client.registered();
    int runs = 0;
    // The callback counts its runs, and settle() must leave exactly one. Every phone needs a
    // display name. Any model string is passed to marketingName so that it runs on fuzzed text.
    client.config.listMobiles([&runs](std::vector<PairedMobileDevice> phones) {
        ++runs;
        for (const auto& phone : phones) {
            FUZZ_CHECK(!phone.displayName().empty());
            if (phone.deviceModel) (void)PairedMobileDevice::marketingName(*phone.deviceModel);
        }
    });
    client.settle();
    FUZZ_CHECK(runs == 1);
    return 0;
}
