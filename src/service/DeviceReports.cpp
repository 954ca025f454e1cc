#include "service/DeviceReports.hpp"

#include "service/DeviceRecord.hpp"
#include "service/ServiceClient.hpp"
#include "support/Log.hpp"

namespace corvane {

void DeviceReports::reportStatus(std::string_view status, LidAndPower lidAndPower) {
    if (status != "locked" && status != "unlocked") {
        // The service would refuse it too; a caller's slip must not pass
        // for the screen's state.
        logLine("MacDeviceConfigService: estado de bloqueo no válido; no se informa");
        return;
    }
    json::Value body = {{"status", status}};
    if (lidAndPower.lidClosed) body["lid_closed"] = *lidAndPower.lidClosed;
    if (lidAndPower.charging) body["is_charging"] = *lidAndPower.charging;
    send("devices/report_status.php", std::move(body));
}

void DeviceReports::reportCaptureResult(const std::string& requestedAt, bool success,
                                        const std::optional<std::string>& reason) {
    reportResult("devices/report_capture_result.php",
                 {{"requested_at", requestedAt}, {"success", success}}, reason);
}

void DeviceReports::reportUnlockResult(bool success, const std::optional<std::string>& reason) {
    reportResult("devices/report_unlock_result.php", {{"success", success}}, reason);
}

void DeviceReports::reportSupervisionResult(bool success,
                                            const std::optional<std::string>& reason) {
    reportResult("devices/report_supervision_result.php", {{"success", success}}, reason);
}

void DeviceReports::reportResult(std::string_view path, json::Value body,
                                 const std::optional<std::string>& reason) {
    if (reason) body["reason"] = *reason;
    send(path, std::move(body));
}

void DeviceReports::send(std::string_view path, json::Value body) {
    const std::int64_t id = record_.macDeviceId();
    if (id < 1) return;
    body["mac_device_id"] = id;
    client_.postJSON(path, body, [](JsonReply) {});
}

}  // namespace corvane
