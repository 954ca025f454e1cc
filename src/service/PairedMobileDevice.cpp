/*
 * Turns the service's phone records into PairedMobileDevice values and picks the name shown for
 * each. fromJson accepts an element only with an id and a peripheral UUID. Small helpers read the
 * other members leniently, so a member of the wrong type becomes absent instead of rejecting the
 * element. listFromJson applies fromJson across an array, and displayName falls back through the
 * optional texts, using the model table to turn identifiers into marketing names.
 */
#include "service/PairedMobileDevice.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

using Model = std::pair<std::string_view, std::string_view>;

// Model identifiers of the phones the companion app runs on.
constexpr std::array<Model, 43> kModels{{
    {"iPhone8,1", "iPhone 6s"},
    {"iPhone8,2", "iPhone 6s Plus"},
    {"iPhone8,4", "iPhone SE (1.ª gen)"},
    {"iPhone9,1", "iPhone 7"},
    {"iPhone9,3", "iPhone 7"},
    {"iPhone9,2", "iPhone 7 Plus"},
    {"iPhone9,4", "iPhone 7 Plus"},
    {"iPhone10,1", "iPhone 8"},
    {"iPhone10,4", "iPhone 8"},
    {"iPhone10,2", "iPhone 8 Plus"},
    {"iPhone10,5", "iPhone 8 Plus"},
    {"iPhone10,3", "iPhone X"},
    {"iPhone10,6", "iPhone X"},
    {"iPhone11,2", "iPhone XS"},
    {"iPhone11,4", "iPhone XS Max"},
    {"iPhone11,6", "iPhone XS Max"},
    {"iPhone11,8", "iPhone XR"},
    {"iPhone12,1", "iPhone 11"},
    {"iPhone12,3", "iPhone 11 Pro"},
    {"iPhone12,5", "iPhone 11 Pro Max"},
    {"iPhone12,8", "iPhone SE (2.ª gen)"},
    {"iPhone13,1", "iPhone 12 mini"},
    {"iPhone13,2", "iPhone 12"},
    {"iPhone13,3", "iPhone 12 Pro"},
    {"iPhone13,4", "iPhone 12 Pro Max"},
    {"iPhone14,4", "iPhone 13 mini"},
    {"iPhone14,5", "iPhone 13"},
    {"iPhone14,2", "iPhone 13 Pro"},
    {"iPhone14,3", "iPhone 13 Pro Max"},
    {"iPhone14,6", "iPhone SE (3.ª gen)"},
    {"iPhone14,7", "iPhone 14"},
    {"iPhone14,8", "iPhone 14 Plus"},
    {"iPhone15,2", "iPhone 14 Pro"},
    {"iPhone15,3", "iPhone 14 Pro Max"},
    {"iPhone15,4", "iPhone 15"},
    {"iPhone15,5", "iPhone 15 Plus"},
    {"iPhone16,1", "iPhone 15 Pro"},
    {"iPhone16,2", "iPhone 15 Pro Max"},
    {"iPhone17,1", "iPhone 16 Pro"},
    {"iPhone17,2", "iPhone 16 Pro Max"},
    {"iPhone17,3", "iPhone 16"},
    {"iPhone17,4", "iPhone 16 Plus"},
    {"iPhone17,5", "iPhone 16e"},
}};

// A JSON number as a whole count: decimals are cut toward zero; values
// outside the 64-bit range and non-numbers are absent.
std::optional<std::int64_t> wholeNumber(const json::Value& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // Integers beyond the signed range, such as an unsigned 18446744073709551615, are absent.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        // trunc cuts toward zero: 3.9 gives 3 and -2.5 gives -2.
        const double value = std::trunc(it->get<double>());
        // The 9.2e18 bound stays below 2^63 (about 9.22e18), so the cast cannot overflow. NaN and
        // infinities are rejected by the same check.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

// Accepts a JSON boolean or a number: 0 gives false, while 1 or 0.5 gives true. A string such as
// "true" is absent.
std::optional<bool> flag(const json::Value& object, std::string_view key) {
    if (auto value = json::boolMember(object, key)) return value;
    if (auto number = json::numberMember(object, key)) return *number != 0;
    return std::nullopt;
}

// The pointer aims into the caller's optional, so it is valid only while that optional lives. Here
// it always points into a member of the phone being named.
const std::string* nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty() ? &*text : nullptr;
}

}  // namespace

std::optional<PairedMobileDevice> PairedMobileDevice::fromJson(const json::Value& element) {
    if (!element.is_object()) return std::nullopt;
    const auto id = json::integerMember(element, "id");
    auto uuid = json::stringMember(element, "ble_peripheral_uuid");
    // An empty UUID string still passes. Only a missing or non-string value rejects the element.
    if (!id || !uuid) return std::nullopt;
    PairedMobileDevice phone;
    phone.id = *id;
    phone.blePeripheralUUID = std::move(*uuid);
    phone.platform = json::stringMember(element, "platform");
    phone.deviceName = json::stringMember(element, "device_name");
    phone.customName = json::stringMember(element, "custom_name");
    phone.deviceModel = json::stringMember(element, "device_model");
    phone.systemVersion = json::stringMember(element, "system_version");
    phone.appVersion = json::stringMember(element, "app_version");
    phone.batteryLevel = wholeNumber(element, "battery_level");
    phone.isCharging = flag(element, "is_charging");
    phone.freeStorageBytes = wholeNumber(element, "free_storage_bytes");
    phone.totalStorageBytes = wholeNumber(element, "total_storage_bytes");
    phone.statusUpdatedAt = json::stringMember(element, "status_updated_at");
    return phone;
}

std::vector<PairedMobileDevice> PairedMobileDevice::listFromJson(const json::Value& array) {
    std::vector<PairedMobileDevice> phones;
    // Anything but an array gives an empty list. Bad elements are skipped silently, so the list
    // can be shorter than the array.
    if (!array.is_array()) return phones;
    for (const auto& element : array) {
        if (auto phone = fromJson(element)) phones.push_back(std::move(*phone));
    }
    return phones;
}

std::optional<std::string_view> PairedMobileDevice::marketingName(std::string_view modelIdentifier) {
    // A linear scan that returns the first match. The returned view points into static data, so it
    // outlives the call.
    for (const auto& [identifier, name] : kModels) {
        if (identifier == modelIdentifier) return name;
    }
    return std::nullopt;
}

std::string PairedMobileDevice::displayName() const {
    if (const auto* custom = nonEmpty(customName)) return *custom;
    const auto* model = nonEmpty(deviceModel);
    // The platform must be exactly "ios". For such a phone with a model, an unknown identifier is
    // shown raw and the device name is never used. Other platforms prefer the device name over the
    // model. Example: "iPhone14,6" on "ios" gives "iPhone SE (3.ª gen)", while the same model on
    // another platform with device name "Desk phone" gives "Desk phone".
    if (platform == "ios" && model != nullptr) {
        if (const auto name = marketingName(*model)) return std::string(*name);
        return *model;
    }
    if (const auto* name = nonEmpty(deviceName)) return *name;
    if (model != nullptr) return *model;
    if (const auto* p = nonEmpty(platform)) return *p;
    return "?";
}

}  // namespace corvane
