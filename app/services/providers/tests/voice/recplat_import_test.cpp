// Importing an audio file from the recorder screen: picked, queued and
// delivered through the recording queue.

#include "app/services/providers/audio_upload_provider.h"
#include "app/services/providers/tests/voice/recplat_voice_fixture.h"
#include "vondi_common/storage/platform_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace quillory {

void PrintTo(const AudioUploadState& state, std::ostream* out) {
    *out << audioUploadStatusName(state.status) << " error=" << state.errorMessage.value_or("-")
         << " uid=" << state.assessmentFileUid.value_or("-");
}

}  // namespace quillory

namespace quillory::voice_testing {
namespace {

using UploadFileFilterResult = vondi::PickedFilesResult;

class ImportTest : public VoiceQueuesTest {
protected:
    // What the next pick answers; a held pick waits for `answer`.
    std::optional<UploadFileFilterResult> nextPick;
    std::optional<engine::Completer<UploadFileFilterResult>> heldPick;
    std::unique_ptr<engine::NotifierProvider<AudioUploadNotifier>> provider;

    void SetUp() override {
        VoiceQueuesTest::SetUp();
        signInAnn();
        recorderReady();
        provider = std::make_unique<engine::NotifierProvider<AudioUploadNotifier>>(
            engine::notifierProvider<AudioUploadNotifier>("testAudioUpload", [this] {
                return std::make_shared<AudioUploadNotifier>(
                    [this]() -> engine::Future<UploadFileFilterResult> {
                        if (heldPick) return heldPick->future();
                        return engine::makeReadyFuture(*nextPick);
                    },
                    [this] { return (support / "voice_records").string(); });
            }));
        watch(*provider);
    }

    std::shared_ptr<AudioUploadNotifier> importer() { return container->read(provider->notifier()); }
    AudioUploadState state() { return container->read(*provider); }

    void pick(const std::string& name, std::optional<fs::path> path, std::size_t bytes = 0) {
        vondi::PlatformFilePtr file = std::make_shared<vondi::LocalPlatformFile>(
            vondi::Bytes(bytes, 'b'), name, path ? std::optional<std::string>(path->string()) : std::nullopt);
        nextPick = UploadFileFilterResult({file}, {}, kImportableAudioSummary);
    }
    void importNow() { settle(importer()->pickAndUpload()); }
};

TEST_F(ImportTest, AnImportedFileEndsByWhatTheBackendDid) {
    struct Case {
        std::string label;
        std::size_t bytes;
        bool online;
        int status;
        std::string body;
        AudioUploadState expected;
        std::size_t queuedAfter;
    };
    const std::vector<Case> cases = {
        {"delivered", 5000, true, 200, "", {.status = AudioUploadStatus::done, .assessmentFileUid = "afu-1"}, 0},
        {"offline", 5000, false, 200, "", {.status = AudioUploadStatus::queued}, 1},
        // A 500 waits in the queue: it is never reported delivered.
        {"server error", 5000, true, 500, R"({"error":"busy"})", {.status = AudioUploadStatus::queued}, 1},
        {"refused",
         5000,
         true,
         422,
         R"({"error":"unsupported codec","reason":"codec"})",
         {.status = AudioUploadStatus::error,
          .errorMessage = "The server rejected this recording (HTTP 422: unsupported codec)"},
         1},
        {"too small", 50, true, 200, "", {.status = AudioUploadStatus::error, .errorMessage = "Bad state: memo.wav has no audio to upload"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& recording : queued()) fs::remove(pending() / recording.audioFileName);
        for (const auto& recording : queued()) fs::remove(pending() / (recording.uuid + ".json"));
        nextFile = 1;
        bucket->online = c.online;
        summarizeOnline = c.online;
        summarizeStatus = c.status;
        summarizeBody = c.body;
        const fs::path picked = writeAudio("memo.wav", c.bytes);
        pick("memo.wav", picked);
        importNow();
        EXPECT_EQ(state(), c.expected);
        // The picked file stays where it was; the queue has its own copy.
        EXPECT_TRUE(fs::exists(picked));
        const auto left = queued();
        ASSERT_EQ(left.size(), c.queuedAfter);
        if (!left.empty()) {
            EXPECT_EQ(left.front().sourceName, "memo.wav");
            EXPECT_EQ(left.front().rejection.has_value(), c.status == 422);
        }
    }
}

TEST_F(ImportTest, AServerErrorWaitsInTheQueueUntilADrainDeliversIt) {
    summarizeStatus = 500;
    summarizeBody = R"({"error":"busy"})";
    pick("memo.mp3", writeAudio("memo.mp3", 3000));
    importNow();
    EXPECT_EQ(state().status, AudioUploadStatus::queued);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued().front().attempts, 1);

    summarizeStatus = 200;
    settle(voice()->drainAllPendingUploads());
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(summarizeRequests().size(), 2u);
    // The import's own state said queued, never done, until then.
    EXPECT_EQ(state().status, AudioUploadStatus::queued);
}

TEST_F(ImportTest, PickedBytesWithoutAPathGoThroughAPrivateFileThatIsRemovedAfterwards) {
    summarizeOnline = false;
    bucket->online = false;
    pick("Site memo.m4a", std::nullopt, 4000);
    importNow();
    EXPECT_EQ(state().status, AudioUploadStatus::queued);
    const auto left = queued();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().sourceName, "Site memo.m4a");
    EXPECT_EQ(fs::path(left.front().audioFileName).extension(), ".m4a");
    EXPECT_EQ(fs::file_size(pending() / left.front().audioFileName), 4000u);
    // Nothing of the private copy is left beside the queue.
    for (const auto& entry : fs::directory_iterator(voiceRecords())) {
        EXPECT_EQ(entry.path().filename().string().rfind("import_", 0), std::string::npos) << entry.path();
    }
    // Back online, it is delivered like any recording.
    summarizeOnline = bucket->online = true;
    settle(voice()->drainAllPendingUploads());
    EXPECT_TRUE(queued().empty());
    ASSERT_EQ(bucket->keys.size(), 1u);
    EXPECT_EQ(bucket->keys.front().rfind("files/u-ann/records/", 0), 0u) << bucket->keys.front();
}

TEST_F(ImportTest, TheNextImportDeletesWhatAKilledImportLeftBehind) {
    fs::create_directories(voiceRecords());
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
    auto leftover = [&](const std::string& name, std::int64_t age) {
        const fs::path path = voiceRecords() / name;
        std::ofstream(path, std::ios::binary) << std::string(4000, 'x');
        const timespec times[2] = {{now - age, 0}, {now - age, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    const fs::path stale = leftover("import_k1LLed.m4a", 6 * 60);
    const fs::path young = leftover("import_Runn1n.mp3", 60);
    // Both kinds of import sweep: a file on disk and picked bytes.
    for (bool withPath : {true, false}) {
        SCOPED_TRACE(withPath);
        if (withPath) {
            pick("memo.wav", writeAudio("memo.wav", 3000), 3000);
        } else {
            pick("Site memo.m4a", std::nullopt, 4000);
        }
        importNow();
        EXPECT_EQ(state().status, AudioUploadStatus::done);
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(young));
    }
    // The leftover never reached the queue or the backend.
    EXPECT_EQ(summarizeRequests().size(), 2u);
    EXPECT_TRUE(queued().empty());
}

TEST_F(ImportTest, PickedBytesNeedASignedInUser) {
    signOut();
    pick("memo.mp3", std::nullopt, 4000);
    importNow();
    EXPECT_EQ(state(), (AudioUploadState{.status = AudioUploadStatus::error, .errorMessage = "User not authenticated"}));
    EXPECT_TRUE(queued().empty());
}

TEST_F(ImportTest, CancelledAndRefusedPicks) {
    nextPick = UploadFileFilterResult{};
    importNow();
    EXPECT_EQ(state(), AudioUploadState{});

    nextPick = UploadFileFilterResult({}, {"notes.pdf"}, kImportableAudioSummary);
    importNow();
    EXPECT_EQ(state(), (AudioUploadState{.status = AudioUploadStatus::error,
                                         .errorMessage = "notes.pdf is not a supported file type. Supported: MP3, WAV, FLAC, OGG, "
                                         "M4A, AAC and other audio files."}));
    importer()->reset();
    EXPECT_EQ(state(), AudioUploadState{});
}

TEST_F(ImportTest, ASecondImportWhilePickingDoesNothing) {
    heldPick.emplace();
    auto first = importer()->pickAndUpload();
    idle();
    EXPECT_EQ(state().status, AudioUploadStatus::picking);
    auto second = importer()->pickAndUpload();
    EXPECT_TRUE(testing_support::pumpUntil([&] { return second.isDone(); }));
    EXPECT_EQ(state().status, AudioUploadStatus::picking);

    const fs::path picked = writeAudio("memo.mp3", 3000);
    vondi::PlatformFilePtr file = std::make_shared<vondi::LocalPlatformFile>(vondi::Bytes{}, "memo.mp3", picked.string());
    heldPick->complete(UploadFileFilterResult({file}, {}, ""));
    settle(first);
    EXPECT_EQ(state().status, AudioUploadStatus::done);
    EXPECT_EQ(summarizeRequests().size(), 1u);
}

}  // namespace
}  // namespace quillory::voice_testing
