// The typed member reads of a request: a JSON object (first byte even) or
// form fields (first byte odd), read under every accessor, by the names the
// input itself uses and by the ones the handlers use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.hpp"
#include "api/ApiError.hpp"
#include "api/FieldReader.hpp"
#include "http/FormDecoder.hpp"

using corvane::server::ApiError;
using corvane::server::FieldReader;
using corvane::server::FormDecoder;

namespace {

// Only ApiError is a refusal; any other exception escapes and is a finding.
template <typename F>
void refusedOr(F read) {
    try {
        read();
    } catch (const ApiError& error) {
        // A refusal must be a 400 that carries a non-empty code.
        FUZZ_CHECK(error.status() == 400 && !error.code().empty());
    }
}

// Each accessor runs in its own refusedOr, so one refusal does not skip the rest. Every read that
// succeeds must respect the bounds it was given.
void readAll(const FieldReader& reader, const std::string& name) {
    // An id that is returned must be positive.
    refusedOr([&] { FUZZ_CHECK(reader.id(name) >= 1); });
    refusedOr([&] {
        if (const auto id = reader.optionalId(name)) FUZZ_CHECK(*id >= 1);
    });
    // With a maxBytes of 0, string() can never pass its check, because the text must be non-empty
    // yet fit in zero bytes; it must refuse instead. optionalString may still return an empty
    // string.
    for (const std::size_t maxBytes : {std::size_t{0}, std::size_t{8}, std::size_t{255}}) {
        refusedOr([&] {
            const auto text = reader.string(name, maxBytes);
            FUZZ_CHECK(!text.empty() && text.size() <= maxBytes);
        });
        refusedOr([&] {
            if (const auto text = reader.optionalString(name, maxBytes))
                FUZZ_CHECK(text->size() <= maxBytes);
        });
    }
    refusedOr([&] { (void)reader.boolean(name); });
    refusedOr([&] { (void)reader.optionalBoolean(name); });
    refusedOr([&] {
        // A number that is returned must be finite and lie within [-100, 0].
        if (const auto number = reader.optionalNumber(name, -100.0, 0.0)) {
            FUZZ_CHECK(std::isfinite(*number) && *number >= -100.0 && *number <= 0.0);
        }
    });
    refusedOr([&] {
        if (const auto number = reader.optionalInteger(name, -5, 5))
            FUZZ_CHECK(*number >= -5 && *number <= 5);
    });
    (void)reader.has(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 0 only picks the format, so an empty input has nothing to read.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The input's own keys are appended to these names, so a duplicate is read more than once.
    std::vector<std::string> names = {"user_id", "email", "rssi_lock_threshold",
                                      "supervision_enabled", ""};
    if (data[0] % 2 == 0) {
        // With exceptions off, a parse error gives a discarded value, which is not an object, so
        // only JSON objects go further.
        auto object = nlohmann::json::parse(text, nullptr, false);
        if (!object.is_object()) return 0;
        for (const auto& item : object.items()) names.push_back(item.key());
        const FieldReader reader(std::move(object));
        for (const auto& name : names) readAll(reader, name);
    } else {
        auto fields = FormDecoder::decode(text);
        if (!fields) return 0;
        for (const auto& [name, value] : *fields) names.push_back(name);
        const FieldReader reader(std::move(*fields));
        for (const auto& name : names) readAll(reader, name);
    }
    return 0;
}
