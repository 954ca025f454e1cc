#include "platform/linux/LinuxSystemIdentity.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

using State = SystemIdentity::HardwareUUID::State;

class LinuxSystemIdentityTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    LinuxSystemIdentity identity() {
        return LinuxSystemIdentity({folder / "product_uuid", folder / "machine-id", folder / "os-release",
                                    folder / "usr-os-release"});
    }
    testing::TempFolder folder;
};

// HMAC-SHA256 of the application key under this machine id, first 16 bytes
// with the version 4 and variant bits set (what systemd computes for the
// same application id).
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";
constexpr const char* kDerivedId = "4759B4BF-0443-4C33-ACE5-6277B278078D";

TEST_F(LinuxSystemIdentityTest, FirmwareUuidFirstThenAnIdDerivedFromTheMachineId) {
    write("machine-id", std::string(kMachineId) + "\n");
    const auto fromMachineId = identity().hardwareUUID();
    EXPECT_EQ(fromMachineId.state, State::present);
    EXPECT_EQ(fromMachineId.value, kDerivedId);
    EXPECT_EQ(identity().hardwareUUID().value, kDerivedId) << "the same on every run";
    write("product_uuid", "4c4c4544-0042-3510-8052-b4c04f4e3232\n");
    EXPECT_EQ(identity().hardwareUUID().value, "4C4C4544-0042-3510-8052-B4C04F4E3232");
    // Placeholder firmware values fall through to the machine id.
    write("product_uuid", "00000000-0000-0000-0000-000000000000\n");
    EXPECT_EQ(identity().hardwareUUID().value, kDerivedId);
}

TEST_F(LinuxSystemIdentityTest, TheMachineIdNeverLeavesInAnyForm) {
    const auto id = LinuxSystemIdentity::applicationSpecificId(kMachineId);
    ASSERT_TRUE(id);
    std::string hex = *id;
    std::erase(hex, '-');
    for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i + 8 <= 32; i += 4) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hex.find(std::string_view(kMachineId).substr(i, 8)), std::string::npos);
    }
    EXPECT_EQ((*id)[14], '4') << "a version 4 UUID";
    EXPECT_NE(std::string_view("89AB").find((*id)[19]), std::string_view::npos) << "RFC 4122 variant";
    // Case and surrounding white space are not part of the id.
    EXPECT_EQ(LinuxSystemIdentity::applicationSpecificId(" 0123456789ABCDEF0123456789ABCDEF\n"), id);
    EXPECT_NE(LinuxSystemIdentity::applicationSpecificId("0123456789abcdef0123456789abcdee"), id);
    EXPECT_FALSE(LinuxSystemIdentity::applicationSpecificId("not a machine id"));
    EXPECT_FALSE(LinuxSystemIdentity::applicationSpecificId("00000000000000000000000000000000"));
}

TEST_F(LinuxSystemIdentityTest, NothingReadableIsMissingAndGarbageIsUnusable) {
    EXPECT_EQ(identity().hardwareUUID().state, State::missing);
    write("machine-id", "not an id\n");
    EXPECT_EQ(identity().hardwareUUID().state, State::unusable);
    EXPECT_FALSE(LinuxSystemIdentity::normalisedUUID("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(LinuxSystemIdentity::normalisedUUID("0123456789-abcdef-0123456789abcdef"));
    EXPECT_FALSE(LinuxSystemIdentity::normalisedUUID("ffffffff-ffff-ffff-ffff-ffffffffffff"));
}

TEST_F(LinuxSystemIdentityTest, OsVersionFromOsRelease) {
    EXPECT_EQ(identity().osVersion(), "Linux");
    write("usr-os-release", "NAME=\"Fedora Linux\"\nVERSION_ID=40\n");
    EXPECT_EQ(identity().osVersion(), "Fedora Linux 40");
    write("os-release", "# comment\nNAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    EXPECT_EQ(identity().osVersion(), "Debian GNU/Linux 12 (bookworm)");
}

}  // namespace
}  // namespace corvane
