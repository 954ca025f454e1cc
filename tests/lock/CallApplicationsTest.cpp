#include <gtest/gtest.h>

#include <string>

#include "lock/CallApplications.hpp"

namespace corvane {
namespace {

TEST(CallApplications, KeepTheThirteenIdentifiersEachMatched) {
    const auto table = callApplications();
    ASSERT_EQ(table.size(), 13u);
    for (const auto& app : table) {
        SCOPED_TRACE(std::string(app.bundleIdentifier));
        EXPECT_TRUE(isCallApplicationId(app.bundleIdentifier));
        for (const auto id : app.linuxApplicationIds) EXPECT_TRUE(isCallApplicationId(id)) << id;
    }
}

TEST(CallApplications, MatchOnlyWholeIdsInTheirOwnCase) {
    for (const char* id :
         {"", "us.zoom", "us.zoom.Zoom.Locale", "US.ZOOM.ZOOM", "slack-desktop", "firefox ",
          " firefox", "Firefox", "org.gnome.Nautilus", "chrome-sandbox"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(isCallApplicationId(id));
    }
}

}  // namespace
}  // namespace corvane
