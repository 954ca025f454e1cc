// What the desktop reports about itself, as the requests leave it: the body
// of each report, and nothing at all before the desktop is registered.
#include <gtest/gtest.h>

#include <functional>

#include "service/DeviceRecord.hpp"
#include "service/DeviceReports.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/LogCapture.hpp"

namespace corvane::testing {
namespace {

using LidAndPower = DeviceReports::LidAndPower;

struct ReportRow {
    const char* name;
    std::function<void(DeviceReports&)> send;
    const char* path;
    json::Value body;
};

const ReportRow kReportRows[] = {
    {"StatusWithLidAndPowerUnknown",
     [](DeviceReports& r) { r.reportStatus("locked", {}); },
     "devices/report_status.php",
     {{"mac_device_id", 3}, {"status", "locked"}}},
    {"StatusWithLidAndPowerKnown",
     [](DeviceReports& r) {
         r.reportStatus("unlocked", LidAndPower{false, true});
     },
     "devices/report_status.php",
     {{"mac_device_id", 3}, {"status", "unlocked"}, {"lid_closed", false}, {"is_charging", true}}},
    {"StatusWithOnlyTheLidKnown",
     [](DeviceReports& r) {
         r.reportStatus("locked", LidAndPower{true, std::nullopt});
     },
     "devices/report_status.php",
     {{"mac_device_id", 3}, {"status", "locked"}, {"lid_closed", true}}},
    {"CaptureResultWithReason",
     [](DeviceReports& r) {
         r.reportCaptureResult("2025-03-14 09:00:00.000001", false, "camera_failed");
     },
     "devices/report_capture_result.php",
     {{"mac_device_id", 3},
      {"requested_at", "2025-03-14 09:00:00.000001"},
      {"success", false},
      {"reason", "camera_failed"}}},
    {"UnlockResultWithoutReason",
     [](DeviceReports& r) { r.reportUnlockResult(true, std::nullopt); },
     "devices/report_unlock_result.php",
     {{"mac_device_id", 3}, {"success", true}}},
    {"SupervisionResultWithReason",
     [](DeviceReports& r) { r.reportSupervisionResult(false, "wrong_confirmation_password"); },
     "devices/report_supervision_result.php",
     {{"mac_device_id", 3}, {"success", false}, {"reason", "wrong_confirmation_password"}}},
};

void PrintTo(const ReportRow& row, std::ostream* out) {
    *out << row.name;
}

class DeviceReportsTest : public ServiceFixture, public ::testing::WithParamInterface<ReportRow> {
  protected:
    DeviceRecord record{defaults};
    DeviceReports reports{client, record};
};

TEST_P(DeviceReportsTest, PostsItsBodyOnceRegistered) {
    const auto& row = GetParam();
    answer(R"({"status":"error","message":"ignored"})", 500);
    row.send(reports);
    EXPECT_TRUE(http.requests.empty()) << "an unregistered desktop reports nothing";

    registered();
    row.send(reports);
    loop.runUntilIdle();
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].method, "POST");
    EXPECT_EQ(http.requests[0].url, url(row.path));
    EXPECT_EQ(bodyOf(http.requests[0]), row.body);
}

INSTANTIATE_TEST_SUITE_P(Reports, DeviceReportsTest, ::testing::ValuesIn(kReportRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceFixture, AStatusOtherThanLockedOrUnlockedIsRefused) {
    registered();
    LogCapture log;
    for (const char* status : {"", "Locked", "locked ", "unknown"}) {
        config.reportStatus(status);
    }
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(log.lines().size(), 4u);
    EXPECT_TRUE(log.contains("MacDeviceConfigService: estado de bloqueo no válido"));
}

}  // namespace
}  // namespace corvane::testing
