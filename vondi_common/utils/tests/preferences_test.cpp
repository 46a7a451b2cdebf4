#include "vondi_common/utils/preferences.h"
#include "testing/loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testing_support::runUntilComplete;
using vondi::Preferences;
using vondi::PreferencesException;

namespace {

class PreferencesFile : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* dir = g_dir_make_tmp("prefs-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        g_free(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_F(PreferencesFile, ValuesSurviveANewStoreOnTheSameFile) {
    const auto file = dir_ / "nested" / "preferences.json";
    {
        Preferences store(file);
        EXPECT_EQ(runUntilComplete(store.getString("missing")), std::nullopt);
        runUntilComplete(store.setString("name", "dev"));
        runUntilComplete(store.setBool("flag", true));
        runUntilComplete(store.setStringList("ids", {"a", "b"}));
        runUntilComplete(store.setString("gone", "x"));
        runUntilComplete(store.remove("gone"));
    }
    Preferences reopened(file);
    EXPECT_EQ(runUntilComplete(reopened.getString("name")), "dev");
    EXPECT_EQ(runUntilComplete(reopened.getBool("flag")), true);
    EXPECT_EQ(runUntilComplete(reopened.getStringList("ids")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(runUntilComplete(reopened.getString("gone")), std::nullopt);
    // A value of another type reads as none.
    EXPECT_EQ(runUntilComplete(reopened.getBool("name")), std::nullopt);
    // No temporary files left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST_F(PreferencesFile, AMalformedFileFailsTheRead) {
    const auto file = dir_ / "preferences.json";
    std::ofstream(file) << "{ not json";
    Preferences store(file);
    EXPECT_THROW(runUntilComplete(store.getString("key")), PreferencesException);
}

TEST_F(PreferencesFile, AFailedWriteReachesTheCallerAndChangesNothing) {
    // A regular file where the directory should be: even root cannot write there.
    std::ofstream(dir_ / "blocker") << "x";
    Preferences store(dir_ / "blocker" / "preferences.json");
    EXPECT_THROW(runUntilComplete(store.setString("key", "value")), PreferencesException);
    EXPECT_EQ(runUntilComplete(store.getString("key")), std::nullopt);
}

TEST(PreferencesInstance, TestsCanSwapInAnInMemoryStore) {
    auto memory = Preferences::inMemory({{"k", "v"}});
    Preferences::setInstance(memory);
    EXPECT_EQ(Preferences::instance(), memory);
    EXPECT_EQ(runUntilComplete(Preferences::instance()->getString("k")), "v");
    Preferences::setInstance(nullptr);
    EXPECT_EQ(Preferences::instance()->file(), Preferences::defaultFile());
}

}  // namespace
