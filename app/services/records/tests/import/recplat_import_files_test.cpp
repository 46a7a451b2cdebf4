/*
 * These tests pin how picked audio becomes a private file and how leftovers of broken imports are
 * cleared. Picked names pass through the shared upload filter with the audio extensions, picked
 * bytes are written under a fresh name in a given folder, and a sweep of that folder later deletes
 * old files whose names have the same form. The writing and sweeping tests share one fixture that
 * gives each test its own temporary folder. The sweep takes the current time as an argument, so
 * ages can be set to the second.
 */
#include "app/services/records/audio_import.h"

#include "vondi_common/storage/supported_upload_types.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillory {
namespace {

// The vectors are compared element by element, so moving an extension fails here as surely as
// dropping one.
TEST(AudioImportFiles, TheImportableExtensionsAreTheAudioOnesInTheSupportedOrder) {
    EXPECT_EQ(importableAudioExtensions(),
              (std::vector<std::string>{"mp3", "wav", "flac", "ogg", "oga", "opus", "m4a", "aac", "amr", "3gp", "3gpp",
                                        "aiff", "aif", "caf", "wma", "mp4", "webm"}));
}

TEST(AudioImportFiles, TheSharedFilterSplitsPickedNamesByTheAudioTypes) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> accepted;
        std::string message;
    };
    const std::string supported = ". Supported: MP3, WAV, FLAC, OGG, M4A, AAC and other audio files.";
    // The cases cover the wording by count. One rejected name gives a sentence about that file,
    // three are listed in full, and five give the first three and "and 2 more". Matching ignores
    // case, so "Memo.MP3" passes with its spelling kept, while "trailing." and a bare "wav" have
    // no extension and are rejected.
    const std::vector<Case> cases = {
        {{"Memo.MP3", "site.m4a"}, {"Memo.MP3", "site.m4a"}, ""},
        {{"notes.pdf"}, {}, "notes.pdf is not a supported file type" + supported},
        {{"a.pdf", "b.wav", "noext", "c.json"}, {"b.wav"}, "Skipped 3 unsupported files: a.pdf, noext, c.json" + supported},
        {{"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"},
         {},
         "Skipped 5 unsupported files: 1.txt, 2.txt, 3.txt and 2 more" + supported},
        {{"trailing.", "wav"}, {}, "Skipped 2 unsupported files: trailing., wav" + supported},
    };
    for (const auto& c : cases) {
        // The lambda tells the filter how to get a name from an item. Its return type is spelled
        // out because a lambda would otherwise return a copy of the string.
        const auto result = vondi::SupportedUploadTypes::filter(
            c.names, [](const std::string& name) -> const std::string& { return name; }, importableAudioExtensions(),
            kImportableAudioSummary);
        EXPECT_EQ(result.accepted(), c.accepted) << c.names.front();
        EXPECT_EQ(result.rejectionMessage(), c.message);
    }
}

class PrivateImportFileTest : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        // GLib replaces the X characters with a unique suffix and returns an allocated string,
        // which is copied into folder before it is freed.
        gchar* made = g_dir_make_tmp("recplat-import-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        folder = made;
        g_free(made);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

// Only the extension of the picked name reaches the disk, in lower case. A name full of "../"
// still lands directly in the folder, and an extension holding a slash or a space is dropped
// altogether.
TEST_F(PrivateImportFileTest, PickedBytesLandInAPrivateFileKeepingTheExtension) {
    struct Case {
        std::string pickedName;
        std::string suffix;
    };
    const std::vector<Case> cases = {
        {"Voice memo.MP3", ".mp3"},
        {"clip.webm", ".webm"},
        {"no extension", ""},
        {"../../etc/passwd.wav", ".wav"},
        {"odd.w/v", ""},
        {"odd.wa v", ""},
    };
    const std::vector<std::uint8_t> bytes(5000, 0x5a);
    std::vector<std::string> made;
    for (const auto& c : cases) {
        const std::string path = writePrivateImportFile(folder, c.pickedName, bytes);
        made.push_back(path);
        const std::filesystem::path file(path);
        EXPECT_EQ(file.parent_path(), std::filesystem::path(folder)) << c.pickedName;
        EXPECT_EQ(file.filename().string().rfind("import_", 0), 0u) << path;
        EXPECT_EQ(file.extension().string(), c.suffix) << c.pickedName;
        // lstat does not follow links, so a symbolic link at this path would fail the regular file
        // check instead of passing for its target.
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // The stream buffer iterator reads raw bytes. A formatted read would skip whitespace and
        // could hide a difference.
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);
    }
    // Two imports of one name never share a file.
    EXPECT_NE(made[0], writePrivateImportFile(folder, "Voice memo.MP3", bytes));
}

// The parent folder must already exist: the write throws rather than creating it, and nothing is
// left behind in the folder above.
TEST_F(PrivateImportFileTest, AFolderThatCannotTakeTheFileFailsAndLeavesNothing) {
    const std::vector<std::uint8_t> bytes(200, 1);
    EXPECT_THROW(writePrivateImportFile(folder + "/missing", "a.mp3", bytes), std::system_error);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(PrivateImportFileTest, LeftoversOfAKilledImportGoOnceFiveMinutesOld) {
    const std::int64_t now = 1'800'000'000;
    // The stream is a temporary that closes at the end of its statement, before the time is set. A
    // later close could flush bytes and move the modification time again.
    auto place = [&](const std::string& name, std::int64_t modified) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << "leftover bytes";
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
    };
    struct Case {
        std::string name;
        std::int64_t age;
        bool deleted;
    };
    // Age and name must both fit. At 300 seconds a file goes and at 299 it stays. The name must be
    // "import_", exactly six letters or digits, and at most one lower-case extension, so
    // "import_abc.mp3" is too short and "import_aB3xYz7.mp3" too long.
    const std::vector<Case> cases = {
        {"import_aB3xYz.mp3", 300, true},
        {"import_aB3xYz", 3600, true},
        {"import_Q1w2E3.webm", 301, true},
        {"import_Zz9Zz9.m4a", 299, false},       // an import may still be running
        {"import_Zz9Zz8.m4a", -60, false},       // from the future
        {"import_abc.mp3", 3600, false},         // not a private file's name
        {"import_aB3xYz7.mp3", 3600, false},
        {"import_aB3xYz.MP3", 3600, false},
        {"import_aB3xYz.mp3.json", 3600, false},
        {"import_aB-xYz.mp3", 3600, false},
        {"recording_aB3xYz.mp3", 3600, false},
        {"myimport_aB3xYz.mp3", 3600, false},
    };
    // An age of -60 yields a modification time one minute after now.
    for (const auto& c : cases) place(c.name, now - c.age);
    // A link or a folder of a private file's name is never followed nor removed.
    const std::string outside = folder + "-outside";
    // This file lies beside the test folder, not in it, so TearDown does not remove it and the
    // test does so itself.
    std::ofstream(outside) << "keep";
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/import_L1nk00.mp3").c_str()), 0);
    std::filesystem::create_directory(folder + "/import_D1r000");

    std::vector<std::string> deleted = deleteStaleImportFiles(folder, now);
    // The result is sorted so that folder order does not matter. Capitals sort before small
    // letters, which puts the Q1w2E3 file first.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"import_Q1w2E3.webm", "import_aB3xYz", "import_aB3xYz.mp3"}));
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder + "/" + c.name), !c.deleted) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/import_L1nk00.mp3"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/import_D1r000"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    std::filesystem::remove(outside);

    // A file it just wrote is never taken for a leftover; a missing folder is no failure.
    const std::string fresh = writePrivateImportFile(folder, "memo.mp3", std::vector<std::uint8_t>(200, 1));
    // The file just written carries the real time from the kernel, so this sweep is given the real
    // time too.
    EXPECT_TRUE(deleteStaleImportFiles(folder, ::time(nullptr)).empty());
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(deleteStaleImportFiles(folder + "/missing", now).empty());
}

}  // namespace
}  // namespace quillory
