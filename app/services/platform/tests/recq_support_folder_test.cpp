/*
 * Checks where the support folder is placed and that it is created and kept private. Each test
 * works under a scratch directory of its own and points XDG_DATA_HOME or HOME into it, so the
 * user's real folders are not touched.
 */
#include "app/services/platform/support_folder.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace quillory;

// Sets an environment variable for the test's life.
class RecqScopedEnv {
public:
    // Copies the old value before changing it. The name is kept as a bare pointer, so it must
    // outlive this object; the string literals used here do.
    RecqScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            g_setenv(name, value->c_str(), TRUE);
        } else {
            g_unsetenv(name);
        }
    }
    // A variable that was unset before is unset again, not left as an empty string.
    ~RecqScopedEnv() {
        if (old_) {
            g_setenv(name_, old_->c_str(), TRUE);
        } else {
            g_unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SupportFolder : public ::testing::Test {
protected:
    // Made when the fixture is built, before the test body runs. GLib allocates the returned path,
    // so it is copied and then freed.
    std::string scratch = [] {
        char* made = g_dir_make_tmp("recq-support-XXXXXX", nullptr);
        std::string path = made;
        g_free(made);
        return path;
    }();
    void TearDown() override {
        // Deepest folders come first because g_rmdir removes only empty ones; paths a test never
        // made simply fail and are passed over.
        for (const std::string& path :
             {scratch + "/data/com.quillory.app/voice_records", scratch + "/data/com.quillory.app", scratch + "/data",
              scratch + "/home/.local/share/com.quillory.app", scratch + "/home/.local/share", scratch + "/home/.local",
              scratch + "/home", scratch}) {
            g_rmdir(path.c_str());
        }
    }
    // Permission bits only, without the file type; 0 when the path cannot be read, which never
    // equals the expected 0700.
    static unsigned modeOf(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }
};

TEST_F(SupportFolder, FollowsXdgDataHomeAndIsCreatedPrivate) {
    RecqScopedEnv data("XDG_DATA_HOME", scratch + "/data");
    EXPECT_EQ(supportFolderPath(), scratch + "/data/com.quillory.app");
    EXPECT_EQ(ensureSupportFolder(), scratch + "/data/com.quillory.app");
    EXPECT_EQ(modeOf(scratch + "/data/com.quillory.app"), 0700u);
    EXPECT_EQ(ensureSupportSubfolder("voice_records"), scratch + "/data/com.quillory.app/voice_records");
    EXPECT_EQ(modeOf(scratch + "/data/com.quillory.app/voice_records"), 0700u);
    // Names that would leave the folder, mean the folder itself, span two levels or are empty.
    for (const char* bad : {"..", ".", "a/b", ""}) EXPECT_THROW(ensureSupportSubfolder(bad), SupportFolderError) << bad;
}

TEST_F(SupportFolder, ARelativeOrMissingXdgDataHomeMeansTheHomeFolder) {
    RecqScopedEnv home("HOME", scratch + "/home");
    // A relative path, an empty value and an unset variable must all lead to the same folder under
    // HOME.
    for (std::optional<std::string> value : {std::optional<std::string>("relative/data"),
                                             std::optional<std::string>(""), std::optional<std::string>()}) {
        RecqScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(supportFolderPath(), scratch + "/home/.local/share/com.quillory.app");
    }
}

TEST_F(SupportFolder, AFolderOthersCanWriteIsRefused) {
    RecqScopedEnv data("XDG_DATA_HOME", scratch + "/data");
    ensureSupportFolder();
    ::chmod((scratch + "/data/com.quillory.app").c_str(), 0777);
    // Mode 0777 lets group and others write, so the existing folder is refused and its mode is not
    // quietly repaired; back at 0700 it is accepted again.
    EXPECT_THROW(ensureSupportFolder(), SupportFolderError);
    ::chmod((scratch + "/data/com.quillory.app").c_str(), 0700);
    EXPECT_NO_THROW(ensureSupportFolder());
}

}  // namespace
