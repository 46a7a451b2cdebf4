// Dropped items expanded on a private temporary tree: hidden entries left
// out, files in the listing order, links followed without cycles, and a
// folder that cannot be read logged with what was found before it.
#include "vondi_common/widgets/files/expand_dropped_items.h"

#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vondi;
namespace fs = std::filesystem;

namespace {

// Each test lays out files under a fresh temporary root, runs the expansion either as a future
// driven to completion or through expandDroppedItemsNow, and compares the returned paths and the
// buffered log records. The fixture swaps in its own logging service, so messages() sees the
// records of the running test alone, and puts the previous service back afterwards. Where order
// matters, the expectation is computed from listed(), because a directory listing has no order to
// rely on. The last test needs deepFolder and removeBelow to make and clear a chain of folders too
// long to name in one path.
class DroppedItemsTest : public ::testing::Test {
protected:
    std::string root;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // GLib replaces the X run with random characters, so parallel runs get separate roots. The
        // returned string belongs to the caller, hence the copy into root before g_free.
        gchar* made = g_dir_make_tmp("dropped-XXXXXX", nullptr);
        root = made;
        g_free(made);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, so the logging service below
        // is restored even when something cannot be removed.
        fs::remove_all(root, ignored);
        AppLoggingService::replaceInstanceForTesting(previousLogs);
    }

    std::string file(const std::string& relative) {
        const fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any walk starts.
        std::ofstream(path) << relative;
        return path.string();
    }
    std::string folder(const std::string& relative) {
        const fs::path path = fs::path(root) / relative;
        fs::create_directories(path);
        return path.string();
    }
    // The files a listing of folder yields, in its order, as the walk would take them.
    static std::vector<std::string> listed(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
        return out;
    }
    std::vector<std::string> messages(const std::string& level) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
};

TEST_F(DroppedItemsTest, HiddenEntriesAreLeftOutAndFilesComeInListingOrder) {
    const std::string drop = folder("drop");
    file("drop/.git/config.pdf");
    file("drop/.DS_Store");
    const std::string a = file("drop/a.pdf");
    const std::string b = file("drop/sub/b.pdf");
    std::vector<std::string> expected;
    // Names other than these two, here .git and .DS_Store, add nothing. The folder sub stands for
    // its single file, so b takes the place that sub has in the listing.
    for (const auto& name : listed(drop)) {
        if (name == "a.pdf") expected.push_back(a);
        if (name == "sub") expected.push_back(b);
    }
    const std::string loose = file("loose.txt");
    const std::string missing = root + "/gone.pdf";
    // Items keep the order in which they were dropped, so loose goes before the folder's files and
    // the missing path after them. A path that does not exist is passed on as a plain file.
    expected.insert(expected.begin(), loose);
    expected.push_back(missing);

    const auto expanded = testing_support::runUntilComplete(expandDroppedItems(std::vector<std::string>{loose, drop, missing}));
    EXPECT_EQ(expanded, expected);
    // The count of 2 covers a.pdf and sub/b.pdf. The loose and the missing item produce no record.
    EXPECT_EQ(messages("info"), (std::vector<std::string>{"Dropped folder \"" + drop + "\" expanded to 2 file(s)"}));
    EXPECT_TRUE(messages("error").empty());
}

TEST_F(DroppedItemsTest, DirectoryItemsGiveTheirChildrenOrTheirWalkAndAnEmptyFolderNothing) {
    const std::string empty = folder("empty");
    const std::string inner = file("carried/inner.pdf");
    const std::string other = file("other.pdf");
    // The first item brings its own children, one of them from outside the folder, so they are
    // taken as given and not logged. The second brings none, so its path is walked on disk and
    // logged.
    const std::vector<DroppedItem> items{
        {.path = root + "/carried", .isDirectory = true, .children = {{.path = other}, {.path = inner}}},
        {.path = empty, .isDirectory = true},
    };
    EXPECT_EQ(expandDroppedItemsNow(items), (std::vector<std::string>{other, inner}));
    EXPECT_EQ(messages("info"), (std::vector<std::string>{"Dropped folder \"" + empty + "\" expanded to 0 file(s)"}));

    EXPECT_FALSE(isDirectoryPath(""));
    EXPECT_FALSE(isDirectoryPath(other));
    EXPECT_FALSE(isDirectoryPath(root + "/nowhere"));
    EXPECT_TRUE(isDirectoryPath(empty));
}

TEST_F(DroppedItemsTest, LinksAreFollowedButAFolderMetAgainIsNotWalkedTwice) {
    const std::string drop = folder("drop");
    const std::string s = file("drop/sibling/s.pdf");
    const std::string b = file("drop/sub/b.pdf");
    // This link points at an ancestor of itself; a walk that did not remember the folders it had
    // entered would go round drop/sub/up again and again.
    fs::create_directory_symlink(drop, drop + "/sub/up");
    fs::create_directory_symlink(drop + "/sibling", drop + "/sub/side");
    // Only folders are remembered: the linked file comes under its own name beside the file it
    // points to, while the dangling link below yields nothing.
    fs::create_symlink(drop + "/sub/b.pdf", drop + "/linked.pdf");
    fs::create_symlink(root + "/nowhere", drop + "/dangling.pdf");

    const auto expanded = expandDroppedItemsNow(std::vector<std::string>{drop});
    // The sibling's file comes once, under whichever name the walk met first; the loop back ends.
    const std::string viaLink = drop + "/sub/side/s.pdf";
    std::vector<std::string> sorted = expanded;
    std::replace(sorted.begin(), sorted.end(), viaLink, s);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{drop + "/linked.pdf", s, b})) << testing::PrintToString(expanded);
    EXPECT_TRUE(messages("error").empty());
}

// A folder below PATH_MAX whose child lies beyond it: the walk cannot open the
// child (as root, a mode-000 folder would still open).
int deepFolder(const std::string& base, int levels) {
    int fd = ::open(base.c_str(), O_DIRECTORY | O_RDONLY);
    // 250 characters stay under the usual limit of 255 for one name, so only the length of the
    // whole path is exceeded.
    const std::string name(250, 'd');
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0700);
        // Opening relative to the parent's descriptor passes one short name per call, so the depth
        // can grow past PATH_MAX.
        const int next = ::openat(fd, name.c_str(), O_DIRECTORY | O_RDONLY);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Takes over fd: once fdopendir succeeds, closedir closes it, so the caller must not.
void removeBelow(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // O_NOFOLLOW keeps the removal inside the tree. Anything that does not open as a folder, a
        // link included, is unlinked as a file.
        const int child = ::openat(::dirfd(dir), name.c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW);
        if (child >= 0) {
            removeBelow(child);
            ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

TEST_F(DroppedItemsTest, AFolderThatCannotBeReadKeepsTheFilesFoundBeforeIt) {
    const std::string drop = folder("drop");
    const std::string kept = file("drop/kept.pdf");
    std::string unreadable;
    if (::geteuid() != 0) {
        unreadable = folder("drop/locked");
        file("drop/locked/hidden-away.pdf");
        ::chmod(unreadable.c_str(), 0);
    } else {
        const std::string deep = folder("drop/deep");
        // Each level adds 251 characters, so 17 levels add 4267, beyond the 4096 of PATH_MAX on
        // Linux.
        const int fd = deepFolder(deep, 17);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The kept file is dropped a second time by itself, so it comes once for certain and twice if
    // the walk reached it before failing.
    const auto expanded = expandDroppedItemsNow(std::vector<std::string>{drop, kept});
    // What the listing gave before the failure stays; the item after the folder is still taken.
    const auto order = listed(drop);
    const bool keptListedFirst = order.front() == "kept.pdf";
    const std::vector<std::string> expected =
        keptListedFirst ? std::vector<std::string>{kept, kept} : std::vector<std::string>{kept};
    EXPECT_EQ(expanded, expected);
    const auto errors = messages("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to read dropped folder \"" + drop + "\": ", 0), 0u) << errors[0];
    const auto infos = messages("info");
    ASSERT_EQ(infos.size(), 1u);
    // One is taken off for the separately dropped file: two results mean 1 from the folder, one
    // result means 0.
    EXPECT_EQ(infos[0], "Dropped folder \"" + drop + "\" expanded to " + std::to_string(expanded.size() - 1) + " file(s)");

    if (!unreadable.empty()) {
        ::chmod(unreadable.c_str(), 0700);
    } else {
        // The lower folders can be reached only step by step through descriptors. The emptied deep
        // folder itself is left to TearDown.
        removeBelow(::open((drop + "/deep").c_str(), O_DIRECTORY | O_RDONLY));
    }
}

}  // namespace
