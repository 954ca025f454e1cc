#include <gtest/gtest.h>

#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/PreferencesStore.hpp"

namespace corvane {
namespace {

TEST(PreferencesInMemoryTest, EveryChangeIsSavedAtOnceAndSeenByTheNextOpening) {
    MemoryPreferencesStorage storage;
    Preferences prefs(storage, "preferences");
    prefs.set("corvane.userId", 7);
    prefs.set("corvane.list", StringArray{"home", "café"});
    prefs.remove("corvane.userId");

    EXPECT_EQ(storage.saveCount(), 3u);
    Preferences reopened(storage, "preferences");
    EXPECT_FALSE(reopened.contains("corvane.userId"));
    EXPECT_EQ(reopened.stringArray("corvane.list"), (StringArray{"home", "café"}));
}

TEST(PreferencesInMemoryTest, AFailedSaveKeepsTheValueForThisRunOnly) {
    MemoryPreferencesStorage storage;
    Preferences prefs(storage, "preferences");
    storage.failSaves = true;
    prefs.set("corvane.threshold", -72.5);

    EXPECT_EQ(prefs.doubleValue("corvane.threshold"), -72.5);
    EXPECT_EQ(prefs.writeCount(), 0u);
    EXPECT_TRUE(storage.saved("preferences").empty());
}

TEST(PreferencesInMemoryTest, SuitesOfAStoreAreKeptApart) {
    MemoryPreferencesStorage storage;
    PreferencesStore store(storage);
    store.standard().set("corvane.userId", 1);
    store.suite("group.com.brindlewave.corvane.shared").set("widgetSharedStatus", "{}");

    EXPECT_EQ(storage.saved("preferences").size(), 1u);
    EXPECT_EQ(storage.saved("group.com.brindlewave.corvane.shared").size(), 1u);
    EXPECT_FALSE(store.standard().contains("widgetSharedStatus"));
}

}  // namespace
}  // namespace corvane
