#include "platform/linux/LinuxSystemIdentity.hpp"

#include <gtest/gtest.h>

#include <fstream>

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

TEST_F(LinuxSystemIdentityTest, FirmwareUuidFirstThenMachineId) {
    write("machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(identity().hardwareUUID().value, "01234567-89AB-CDEF-0123-456789ABCDEF");
    write("product_uuid", "4c4c4544-0042-3510-8052-b4c04f4e3232\n");
    EXPECT_EQ(identity().hardwareUUID().value, "4C4C4544-0042-3510-8052-B4C04F4E3232");
    // Placeholder firmware values fall through to the machine id.
    write("product_uuid", "00000000-0000-0000-0000-000000000000\n");
    EXPECT_EQ(identity().hardwareUUID().value, "01234567-89AB-CDEF-0123-456789ABCDEF");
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
