#include "app/services/records/audio_import.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillory {
namespace {

TEST(AudioImportFiles, TheImportableExtensionsAreTheAudioOnesInTheSupportedOrder) {
    EXPECT_EQ(importableAudioExtensions(),
              (std::vector<std::string>{"mp3", "wav", "flac", "ogg", "oga", "opus", "m4a", "aac", "amr", "3gp", "3gpp",
                                        "aiff", "aif", "caf", "wma", "mp4", "webm"}));
}

TEST(AudioImportFiles, TheFilterSplitsPickedNamesAndSaysWhatItRefused) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::size_t> accepted;
        std::string message;
    };
    const std::string supported = ". Supported: MP3, WAV, FLAC, OGG, M4A, AAC and other audio files.";
    const std::vector<Case> cases = {
        {{"Memo.MP3", "site.m4a"}, {0, 1}, ""},
        {{"notes.pdf"}, {}, "notes.pdf is not a supported file type" + supported},
        {{"a.pdf", "b.wav", "noext", "c.json"}, {1}, "Skipped 3 unsupported files: a.pdf, noext, c.json" + supported},
        {{"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"},
         {},
         "Skipped 5 unsupported files: 1.txt, 2.txt, 3.txt and 2 more" + supported},
        {{"trailing.", "wav"}, {}, "Skipped 2 unsupported files: trailing., wav" + supported},
    };
    for (const auto& c : cases) {
        const UploadFileFilter filter = filterUploadNames(c.names, importableAudioExtensions());
        EXPECT_EQ(filter.accepted, c.accepted) << c.names.front();
        EXPECT_EQ(filter.rejectionMessage(kImportableAudioSummary), c.message);
    }
}

class PrivateImportFileTest : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        gchar* made = g_dir_make_tmp("recplat-import-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        folder = made;
        g_free(made);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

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
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);
    }
    // Two imports of one name never share a file.
    EXPECT_NE(made[0], writePrivateImportFile(folder, "Voice memo.MP3", bytes));
}

TEST_F(PrivateImportFileTest, AFolderThatCannotTakeTheFileFailsAndLeavesNothing) {
    const std::vector<std::uint8_t> bytes(200, 1);
    EXPECT_THROW(writePrivateImportFile(folder + "/missing", "a.mp3", bytes), std::system_error);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace quillory
