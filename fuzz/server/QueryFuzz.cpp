// Request targets as they come off the wire: a path and a query string.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.hpp"
#include "http/Request.hpp"

using corvane::server::Request;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view target(reinterpret_cast<const char*>(data), size);
    // The raw target also serves as the body, sent with a form content type. On success the path
    // must be no longer than the target, contain no '?', and the content type must read back from
    // the header.
    const auto request = Request::fromTarget("GET", target, std::string(target),
                                             "application/x-www-form-urlencoded");
    if (request) {
        FUZZ_CHECK(request->path.size() <= size);
        FUZZ_CHECK(request->path.find('?') == std::string::npos);
        FUZZ_CHECK(request->header("content-type") == "application/x-www-form-urlencoded");
    }
    return 0;
}
