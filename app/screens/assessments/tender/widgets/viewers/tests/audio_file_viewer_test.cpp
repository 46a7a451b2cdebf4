// The audio viewer: where its source comes from, the private temporary
// files of audio held in memory, and its failures.
#include "app/screens/assessments/tender/widgets/viewers/audio_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "app/screens/records/audio_player_bar.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"

#include <glib/gstdio.h>
#include <gtkmm.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

vondi::Bytes bytesOf(std::string_view text) { return vondi::Bytes(text.begin(), text.end()); }

// A file that cannot be opened reads as an empty string, so the tests compare with text that is
// not empty.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps only the permission bits. The -1 for a missing file equals no real mode, so a comparison
// with 0600 fails plainly.
int modeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// True only for a direct child, compared as text: "/tmp/d/x/y" is not inside "/tmp/d". The folder
// name is allocated by GLib and freed here.
bool inside(const std::string& path, const std::string& directory) {
    gchar* folder = g_path_get_dirname(path.c_str());
    const bool same = directory == folder;
    g_free(folder);
    return same;
}

// Opens the viewer in the fixture's window. The helpers below read the viewer member, so a test
// calls open before settled or label.
class AudioViewer : public viewer_testing::StoredFiles {
protected:
    AudioFileViewer* viewer = nullptr;

    void SetUp() override {
        StoredFiles::SetUp();
        // The bar itself is tested apart; here it only shows what it was given.
        AudioPlayerBar::configure({.loader = [] { return static_cast<void*>(nullptr); }});
    }
    void TearDown() override {
        // The configuration is static and would outlive the test, so the stub loader is taken out
        // again.
        AudioPlayerBar::configure({});
        StoredFiles::TearDown();
    }
    AudioFileViewer& open(AudioFileViewerInputs inputs) {
        viewer = Gtk::manage(new AudioFileViewer(engine::Ref(), std::move(inputs)));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    bool settled() {
        return pumpUntil([&] { return !viewer->loading(); });
    }
    std::string label(const char* name) {
        auto* widget = dynamic_cast<Gtk::Label*>(findByName(*viewer, name));
        return widget ? std::string(widget->get_text()) : "<none>";
    }
};

// Covers two steps that differ on purpose: the extension is whatever follows the last dot,
// lowercased, while the file name accepts only a harmless one and otherwise ends in ".audio". The
// name wins over the storage key even without a dot: "voice" with the key "k/x.mp3" gives "audio",
// not "mp3".
TEST_F(AudioViewer, ExtensionsAndTemporaryNames) {
    const struct {
        std::optional<std::string> name, key;
        std::string extension, fileSuffix;
    } cases[] = {
        {std::string("site-note.M4A"), std::string("k/hash"), "m4a", ".m4a"},
        {std::nullopt, std::string("k/voice.wav"), "wav", ".wav"},
        {std::string("voice"), std::string("k/x.mp3"), "audio", ".audio"},
        {std::string("x./../../y"), std::nullopt, "/y", ".audio"},
        {std::string("trailing."), std::nullopt, "", ".audio"},
        {std::string("a.verylongextension"), std::nullopt, "verylongextension", ".audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("<none>"));
        FileViewerItem item{.id = "a1", .name = c.name};
        if (c.key) item.s3Object = vondi::S3Object("s1", "bucket", *c.key);
        EXPECT_EQ(audioFileExtension(item), c.extension);
        const std::string file = audioPreviewFileName(item.id, c.extension);
        // A slash would let the name point into another directory. For "x./../../y" the extension
        // is "/y", which must not reach the file name.
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_EQ(file.rfind("audio_preview_", 0), 0u);
        EXPECT_EQ(file.substr(file.size() - c.fileSuffix.size()), c.fileSuffix);
    }
    // The hash is FNV-1a, written in decimal: the same in every run.
    EXPECT_EQ(stableTextHash(""), 14695981039346656037ull);
    EXPECT_EQ(audioPreviewFileName("a1", "wav"), "audio_preview_" + std::to_string(stableTextHash("a1")) + ".wav");
    // The empty text returns the starting value untouched and a single letter takes one round, so
    // the two constants together pin both the seed and the step.
    EXPECT_EQ(stableTextHash("a"), 0xaf63dc4c8601ec8cull);
}

// An item with a stored object gets an address to stream from, and the viewer hands that to the
// player without fetching the audio itself.
TEST_F(AudioViewer, StoredAudioPlaysFromItsSignedAddress) {
    auto file = std::make_shared<vondi::AssessmentFile>("f1", "site-note.M4A", vondi::S3Object("s1", "bucket", "note"));
    auto& view = open({.item = FileViewerItem::fromAssessmentFile(file)});
    EXPECT_EQ(label("audio_viewer_loading"), "Loading audio...");
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.source(), backend.baseUrl() + "/blob/note?X-Amz-Signature=secret-sig");
    EXPECT_EQ(label("file_viewer_toolbar_badge"), "M4A");
    EXPECT_EQ(label("audio_viewer_name"), "site-note.M4A");
    EXPECT_TRUE(findByName(view, "audio_player_bar"));
    // Signed with the file's scope, nothing downloaded.
    ASSERT_EQ(backend.requestsTo("POST", "/go-api/s3-objects/download-url").size(), 1u);
    // The quotes make this match the whole id as a JSON string, not a part of a longer one.
    EXPECT_NE(backend.requestsTo("POST", "/go-api/s3-objects/download-url")[0].body.find("\"f1\""), std::string::npos);
    EXPECT_EQ(blobGets("note"), 0u);
    // No download action, no button.
    EXPECT_FALSE(findByName(view, "audio_viewer_download"));
    EXPECT_TRUE(logsHoldNoAddress());
}

TEST_F(AudioViewer, AudioInMemoryIsWrittenToAPrivateFileOverwrittenOnReopening) {
    int downloads = 0;
    auto& view = open({.item = FileViewerItem::fromBytes("a1", std::string("voice"), bytesOf("first take")),
                       .onDownload = [&] { ++downloads; }});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(view.source());
    const std::string path = *view.source();
    // Six is the length of ".audio", the ending used because the name "voice" has no extension.
    EXPECT_EQ(path.substr(path.size() - 6), ".audio");
    EXPECT_TRUE(inside(path, audioPreviewDirectory()));
    // Only the owner may enter the directory or read the file, whatever the umask of the test run.
    EXPECT_EQ(modeOf(audioPreviewDirectory()), 0700);
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(contentsOf(path), "first take");
    EXPECT_EQ(label("file_viewer_toolbar_badge"), "AUDIO");
    testing_support::tap(*findByName(view, "audio_viewer_download"));
    EXPECT_EQ(downloads, 1);

    // Another entry, then the first again with new bytes: the same file, replaced.
    view.setInputs({.item = FileViewerItem::fromBytes("b2", std::string("x./../../y"), bytesOf("other"))});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(view.source());
    // The dots and slashes in the entry's name have no effect on where the file lands.
    EXPECT_TRUE(inside(*view.source(), audioPreviewDirectory()));
    view.setInputs({.item = FileViewerItem::fromBytes("a1", std::string("voice"), bytesOf("second"))});
    ASSERT_TRUE(settled());
    // The path comes from the id and the extension, both unchanged, so the entry returns to its
    // first file.
    EXPECT_EQ(view.source(), path);
    // The second text is shorter on purpose: written over "first take" without truncation, the
    // file would read "secondtake".
    EXPECT_EQ(contentsOf(path), "second");
}

// The item has neither bytes nor a stored object. Loading still ends, with an error in place of
// the player bar.
TEST_F(AudioViewer, AnEntryWithoutContentSaysSoAndKeepsItsName) {
    auto& view = open({.item = FileViewerItem{.id = "a1", .name = std::string("memo.ogg")}});
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.error(), "Failed to load audio: FileViewerItem \"a1\" carries no content to load.");
    EXPECT_EQ(label("audio_viewer_error"), *view.error());
    EXPECT_EQ(label("audio_viewer_name"), "memo.ogg");
    EXPECT_FALSE(findByName(view, "audio_player_bar"));
}

// Run only by the case below, in a process of its own (disabled otherwise): makes this run's
// directory with a file in it.
TEST(AudioPreviewDirectoryChild, DISABLED_MakesOneAndExits) {
    // Stops the case at once when disabled tests are run by hand, before it makes a directory.
    ASSERT_TRUE(g_getenv("AUDIO_PREVIEW_CHILD"));
    const std::string& directory = audioPreviewDirectory();
    std::ofstream(directory + "/" + audioPreviewFileName("a1", "wav")) << "bytes";
    // The marker lets the parent find the path among the test runner's own output.
    std::printf("DIR=%s\n", directory.c_str());
}

// Removal at exit can only be seen from outside the process, so the test runs its own binary again
// as a child and looks for the directory afterwards.
TEST(AudioPreviewDirectory, IsGoneAfterACleanExit) {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_TRUE(self);
    // Both flags are needed: the filter picks the child case, and the second lets it run in spite
    // of its DISABLED_ prefix.
    gchar* argv[] = {self, const_cast<gchar*>("--gtest_filter=AudioPreviewDirectoryChild.*"),
                     const_cast<gchar*>("--gtest_also_run_disabled_tests"), nullptr};
    // Changes a copy of the environment, so the variable reaches the child but not this process.
    // The call takes over the list it is given and returns the one to free.
    gchar** env = g_environ_setenv(g_get_environ(), "AUDIO_PREVIEW_CHILD", "1", TRUE);
    gchar* out = nullptr;
    gint status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr, &status,
                             nullptr));
    const std::string output = out ? out : "";
    g_free(out);
    g_strfreev(env);
    g_free(self);
    // The child exits with a nonzero status if its case fails, so this also covers the assertion
    // made there.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    const auto at = output.find("DIR=");
    ASSERT_NE(at, std::string::npos) << output;
    // Takes the text between the marker and the end of its line: with the marker at 10 and the
    // newline at 40, it starts at 14 and runs for 26 characters.
    const std::string directory = output.substr(at + 4, output.find('\n', at) - at - 4);
    // Checked before the absence below, because an empty or garbled path would not exist either
    // and would let that check pass for nothing.
    EXPECT_NE(directory.find("quillory-audio-"), std::string::npos);
    EXPECT_FALSE(g_file_test(directory.c_str(), G_FILE_TEST_EXISTS)) << directory;
}

}  // namespace
