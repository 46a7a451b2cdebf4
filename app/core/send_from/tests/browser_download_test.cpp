// Saving through the save dialog, with a scripted file selector answering.
#include "app/core/send_from/browser_download.h"

#include "engine/embedding/method_channel.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using engine::Value;
using testing_support::runUntilComplete;
using testing_support::ScriptedFileSelector;

using Bytes = std::vector<std::uint8_t>;

// The stream iterators copy raw bytes, so whitespace and zero bytes survive. A file that cannot be
// opened also gives an empty result, which is why the empty-file check further down asks for
// existence and size instead of comparing contents.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists the names directly inside the folder, without descending. A symbolic link appears under
// its own name, and the set makes comparisons independent of the order in which the file system
// returns entries.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Gives each test a fresh folder under /tmp and a scripted selector behind the default messenger.
// The download call takes no messenger argument, so the default has to be set before a test starts
// a save.
class BrowserDownload : public ::testing::Test {
protected:
    ScriptedFileSelector plugin;
    fs::path dir;

    void SetUp() override {
        engine::setDefaultBinaryMessenger(plugin.messenger());
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quillory-save-test-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override {
        // The default messenger belongs to the plugin member, which is destroyed after this
        // method, so it is cleared while still valid.
        engine::setDefaultBinaryMessenger(nullptr);
        // Removing entries needs write and search rights on the folder itself. The add option
        // grants them to the owner and keeps the other bits.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    static ScriptedFileSelector::Answer savedTo(const fs::path& path) {
        return {Value::map({{"result", "selected"}, {"path", path.string()}})};
    }
    // Runs a save that should fail and returns the error text. A save that succeeds gives the
    // marker instead, which matches no expected message, and an exception of another type passes
    // through and fails the test.
    std::string failure(engine::Future<DownloadOutcome> saving) {
        try {
            runUntilComplete(saving);
        } catch (const FileSaveError& e) {
            return e.what();
        }
        return "<saved>";
    }
};

TEST_F(BrowserDownload, CancelWritesNothingAndCompletesNormally) {
    plugin.script(ScriptedFileSelector::cancelled());
    EXPECT_EQ(runUntilComplete(triggerBrowserDownload({1, 2, 3}, "../x.pdf", "application/pdf")),
              DownloadOutcome::cancelled);
    // An assertion that stops the test, because the next line indexes the first call.
    ASSERT_EQ(plugin.calls().size(), 1u);
    const auto& call = plugin.calls()[0];
    EXPECT_EQ(call.method, "save");
    EXPECT_EQ(call.args.lookup("title")->asString(), "Save file");
    // The suggestion went in as "../x.pdf"; the folder part is gone before the dialog sees it.
    EXPECT_EQ(call.args.lookup("suggestedName")->asString(), "x.pdf");
    EXPECT_TRUE(entries(dir).empty());
}

TEST_F(BrowserDownload, SavedFileHoldsExactlyTheBytes) {
    // Binary content with zero bytes and a target that already holds more.
    Bytes bytes{'%', 'P', 'D', 'F', 0, 0xFF, 0x0A, 0x0D, 0, 7};
    // Since 31 is odd, the products modulo 256 run through every byte value. The data ends up
    // 70,010 bytes long.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 31));
    const fs::path target = dir / "Report #7.pdf";
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the save. At 200,000 bytes it is longer than the new data, and a save that failed to
    // shorten the file would leave a visible tail.
    std::ofstream(target) << std::string(200000, 'z');
    plugin.script(savedTo(target));
    EXPECT_EQ(runUntilComplete(triggerBrowserDownload(bytes, "Report #7.pdf")), DownloadOutcome::saved);
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(entries(dir), std::set<std::string>{"Report #7.pdf"}) << "no temporary file left";

    // Saving over a private file leaves it private.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    plugin.script(savedTo(target));
    EXPECT_EQ(runUntilComplete(triggerBrowserDownload({9}, "Report #7.pdf")), DownloadOutcome::saved);
    EXPECT_EQ(readFile(target), Bytes{9});
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    plugin.script(savedTo(dir / "empty.csv"));
    EXPECT_EQ(runUntilComplete(triggerBrowserDownload({}, "empty.csv")), DownloadOutcome::saved);
    EXPECT_TRUE(fs::exists(dir / "empty.csv"));
    EXPECT_EQ(fs::file_size(dir / "empty.csv"), 0u);

    // The longest name the file system takes, as offered for a long suggestion.
    const std::string longest = safeDownloadFileName(std::string(300, 'q') + ".pdf");
    ASSERT_EQ(longest.size(), 255u);
    plugin.script(savedTo(dir / longest));
    EXPECT_EQ(runUntilComplete(triggerBrowserDownload(bytes, longest)), DownloadOutcome::saved);
    EXPECT_EQ(readFile(dir / longest), bytes);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"Report #7.pdf", "empty.csv", longest}));
}

TEST_F(BrowserDownload, SavingOntoALinkWritesThroughToItsTarget) {
    const fs::path files = dir / "files";
    fs::create_directory(files);
    const fs::path real = files / "real.pdf";
    std::ofstream(real) << "old";
    const auto privateMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(real, privateMode);
    // A relative link target is resolved from the folder holding the link, not from the working
    // directory, so this one reaches the file inside "files".
    fs::create_symlink("files/real.pdf", dir / "link.pdf");
    fs::create_symlink(dir / "link.pdf", dir / "chain.pdf");
    // The folder exists but the file does not, so the save has to create it at the far end of the
    // link.
    fs::create_symlink("files/later.pdf", dir / "dangling.pdf");
    const struct {
        const char* name;
        fs::path chosen;
        fs::path written;
    } cases[] = {
        {"relative link", dir / "link.pdf", real},
        {"link to a link", dir / "chain.pdf", real},
        {"link to no file yet", dir / "dangling.pdf", files / "later.pdf"},
    };
    Bytes bytes{1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data grows with each case: {1,1}, then {1,1,2}, then {1,1,2,3}. The first two cases
        // write the same real file, so the second cannot pass on what the first left behind.
        bytes.push_back(static_cast<std::uint8_t>(bytes.size()));
        plugin.script(savedTo(c.chosen));
        EXPECT_EQ(runUntilComplete(triggerBrowserDownload(bytes, "x.pdf")), DownloadOutcome::saved);
        // is_symlink looks at the entry itself. Renaming a new file over the chosen path would
        // have turned the link into a plain file and failed here.
        EXPECT_TRUE(fs::is_symlink(c.chosen));
        EXPECT_EQ(readFile(c.chosen), bytes);
        EXPECT_EQ(readFile(c.written), bytes);
    }
    EXPECT_EQ(fs::symlink_status(real).permissions(), privateMode);
    EXPECT_EQ(fs::read_symlink(dir / "link.pdf"), "files/real.pdf");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"files", "link.pdf", "chain.pdf", "dangling.pdf"}));
    EXPECT_EQ(entries(files), (std::set<std::string>{"real.pdf", "later.pdf"})) << "no temporary file left";

    // A loop of links has no file to write: the save fails and changes nothing.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    plugin.script(savedTo(dir / "loop-a"));
    EXPECT_TRUE(failure(triggerBrowserDownload({1}, "x.pdf")).starts_with("cannot replace " + (dir / "loop-a").string()));
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

TEST_F(BrowserDownload, FailedWriteReachesTheCallerAndLeavesNoFile) {
    const fs::path readOnly = dir / "locked";
    fs::create_directory(readOnly);
    // The owner can list and enter this folder but cannot create anything in it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path plainFile = dir / "not-a-folder";
    std::ofstream(plainFile) << "x";
    const fs::path folderTarget = dir / "taken";
    fs::create_directory(folderTarget);
    // The cases fail at different points: creating a file in the parent folder, or putting the
    // finished file in place of a folder. The /proc case does not depend on permission bits, so it
    // also holds for the superuser.
    const struct {
        const char* name;
        fs::path target;
        std::string error;
    } cases[] = {
        {"read-only folder", readOnly / "x.pdf", "cannot create a file in " + readOnly.string()},
        {"parent is a file", plainFile / "x.pdf", "cannot create a file in " + plainFile.string()},
        {"target is a folder", folderTarget, "cannot replace " + folderTarget.string()},
        {"read-only system folder", "/proc/quillory-x.pdf", "cannot create a file in /proc"},
    };
    const auto before = entries(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions do not hold back the superuser.
        if (c.target.parent_path() == readOnly && ::access(readOnly.c_str(), W_OK) == 0) continue;
        plugin.script(savedTo(c.target));
        const std::string error = failure(triggerBrowserDownload({1, 2, 3}, "x.pdf"));
        // Only the beginning is compared, leaving the rest of the message open; the full text is
        // printed on a mismatch.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_EQ(entries(dir), before);
        EXPECT_TRUE(entries(readOnly).empty());
        EXPECT_TRUE(entries(folderTarget).empty());
    }
}

TEST(SafeDownloadFileName, OffersOnePlainName) {
    const std::string longStem(300, 'a');
    std::string accented;
    // This character takes two bytes in UTF-8, so the stem is 400 bytes long although it has 200
    // characters.
    for (int i = 0; i < 200; ++i) accented += "\u00e9";
    // Both kinds of slash separate folders, and what follows the last one is kept. Surrounding
    // spaces and control characters are dropped, and a name with nothing left, or "..", becomes
    // "download". Shortening takes bytes from the stem and keeps the extension.
    const struct {
        std::string suggested;
        std::string offered;
    } cases[] = {
        {"../x.pdf", "x.pdf"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\ann\\rates.csv", "rates.csv"},
        {"  Quote 12.pdf ", "Quote 12.pdf"},
        {"line\nbreak\t.pdf\x7f", "linebreak.pdf"},
        {"", "download"},
        {"..", "download"},
        {"exports/", "download"},
        {" / ", "download"},
        {longStem + ".pdf", std::string(251, 'a') + ".pdf"},
        // Cut on a character boundary: 125 two-byte characters fit in 251 bytes.
        {accented + ".pdf", accented.substr(0, 250) + ".pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        EXPECT_EQ(safeDownloadFileName(c.suggested), c.offered);
    }
}

}  // namespace
}  // namespace quillory
