/*
 * Checks parseDeviceConfiguration, which reads a JSON config object into a DeviceConfiguration.
 * One test gives every known member with its proper JSON type and expects each copied over, with
 * an unknown member ignored. The other gives members of the wrong type, or no object at all, and
 * expects a default configuration with no exception.
 */
#include <gtest/gtest.h>

#include "service/DeviceConfiguration.hpp"

namespace corvane {
namespace {

TEST(DeviceConfigurationTest, ReadsEveryMember) {
    // The integer -80 is read as the double -80.0, and something_new is dropped.
    const auto config = parseDeviceConfiguration(
        json::Value{{"rssi_lock_threshold", -80},
                    {"rssi_unlock_threshold", -55.5},
                    {"paired_ble_peripheral_uuid", "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50"},
                    {"shared_secret", "00ff"},
                    {"lock_requested_at", "l"},
                    {"capture_requested_at", "c"},
                    {"unlock_requested_at", "u"},
                    {"supervision_requested_at", "s"},
                    {"thresholds_updated_at", "t"},
                    {"require_unlock_confirmation", false},
                    {"supervision_enabled", false},
                    {"require_password_for_supervision", true},
                    {"pending_unlock_confirmation", "pu"},
                    {"supervision_requested_enabled", false},
                    {"pending_supervision_confirmation", "ps"},
                    {"something_new", 1}});
    // Designated initialisers must follow the member declaration order.
    EXPECT_EQ(config, (DeviceConfiguration{
                          .lockThreshold = -80.0,
                          .unlockThreshold = -55.5,
                          .peripheralUUID = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50",
                          .sharedSecret = "00ff",
                          .lockRequestedAt = "l",
                          .captureRequestedAt = "c",
                          .unlockRequestedAt = "u",
                          .supervisionRequestedAt = "s",
                          .thresholdsUpdatedAt = "t",
                          .requireUnlockConfirmation = false,
                          .supervisionEnabled = false,
                          .requirePasswordForSupervision = true,
                          .pendingUnlockConfirmation = "pu",
                          .supervisionRequestedEnabled = false,
                          .pendingSupervisionConfirmation = "ps",
                      }));
}

// Whatever the reply holds where a member or the object should be, the
// result is a configuration with the member absent, never an exception.
TEST(DeviceConfigurationTest, MistypedMembersAndNonObjectsReadAsAbsent) {
    // Every member has a wrong JSON type: a number written as text, null, a number where text is
    // expected, an array, false, an object, and 0, "true" and 1.0 for booleans. None is converted.
    const json::Value mistyped = {
        {"rssi_lock_threshold", "-80"},        {"rssi_unlock_threshold", nullptr},
        {"paired_ble_peripheral_uuid", 12},    {"shared_secret", json::Value::array({"00"})},
        {"lock_requested_at", false},          {"thresholds_updated_at", json::Value::object()},
        {"require_unlock_confirmation", 0},    {"supervision_enabled", "true"},
        {"supervision_requested_enabled", 1.0}};
    // Equality with the default shows that each mistyped member was read as absent rather than
    // coerced.
    EXPECT_EQ(parseDeviceConfiguration(mistyped), DeviceConfiguration{});
    // Null, a number, a string, and an array whose only element is a valid config object; the
    // array is not unwrapped.
    for (const auto& notAnObject : {json::Value(), json::Value(3), json::Value("config"),
                                    json::Value::array({json::Value{{"shared_secret", "00"}}})}) {
        // Labels any failure with the input that caused it.
        SCOPED_TRACE(notAnObject.dump());
        EXPECT_EQ(parseDeviceConfiguration(notAnObject), DeviceConfiguration{});
    }
}

}  // namespace
}  // namespace corvane
