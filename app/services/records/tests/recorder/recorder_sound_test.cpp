// The recorder with sound: the recorder plug-in on a private PulseAudio
// server (a sine source) and the real encoder plug-in, on the real clock.
// Waits are for events (seconds counted, flags set), never for fixed times.

#include "app/services/records/pending_recording_store.h"
#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/voice_recording_notifier.h"
#include "engine/state/state.h"
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#include "plugins/sonvelle/client/sonvelle.h"
#include "plugins/sonvelle/codec/adts.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/sound_server.h"
#include "app/services/records/tests/recorder/counting_sonvelle.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/utils/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;
using testing_support::SoundServer;
using recorder_test::adtsDurationMs;
using recorder_test::adtsValidEnd;
using recorder_test::CountingSonvelle;

// The delivered files, kept aside as they were when uploaded.
struct KeptUploads {
    fs::path dir;
    std::vector<std::string> keys;
    std::vector<fs::path> files;
    std::vector<std::string> bodies;
};

class RecorderWithSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display for the plug-ins' view";
        if (!server().unavailable().empty()) GTEST_SKIP() << "no sound server: " << server().unavailable();
        g_setenv("PULSE_SERVER", server().address().c_str(), TRUE);
        previousLogs_ = vondi::AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
        host_.emplace();
        host_->registerPlugin("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
        host_->registerPlugin("SonvellePlugin", sonvelle_plugin_register_with_registrar);
        encoder_ = std::make_shared<CountingSonvelle>(std::make_shared<sonvelle::MethodChannelSonvelle>(host_->messenger()));
        sonvelle::SonvellePlatform::setInstance(encoder_);
        speech_ = std::make_unique<vondi::SpeechRecognitionService>(host_->messenger());
        gchar* dir = g_dir_make_tmp("recorder-sound-XXXXXX", nullptr);
        support_ = dir;
        g_free(dir);
        kept_.dir = support_ / "kept";
        fs::create_directories(kept_.dir);

        platform_ = std::make_shared<VoiceRecordingPlatform>();
        FlBinaryMessenger* messenger = host_->messenger();
        platform_->makeRecorder = [messenger] { return makePluginMicrophoneRecorder(messenger); };
        platform_->preferences = prefs_;
        platform_->supportDirectory = [this] { return support_; };
        platform_->speech = speech_.get();
        platform_->newUuid = [this] { return "s" + std::to_string(++uuids_); };
        platform_->currentOwner = [] { return std::optional<RecordingOwnerId>(RecordingOwnerId{"user-a", "dev"}); };
        platform_->accessToken = []() -> engine::Future<std::string> { co_return "token"; };
        platform_->configureUploader = [this](PendingRecordingUploaderDeps& deps) {
            deps.upload = [this](std::string path, std::string key, engine::AbortSignal) -> engine::Future<void> {
                const fs::path copy = kept_.dir / std::to_string(kept_.files.size());
                fs::copy_file(path, copy);
                kept_.keys.push_back(key);
                kept_.files.push_back(copy);
                co_return;
            };
            deps.summarize = [this](std::string, std::string, std::string body,
                                    engine::AbortSignal) -> engine::Future<SummarizeReply> {
                kept_.bodies.push_back(body);
                co_return SummarizeReply{200, "{\"assessment_file_uid\":\"afu-sound\"}"};
            };
            deps.bucket = [] { return std::string("test-bucket"); };
        deps.environment = "dev";
        };
        container_ = std::make_shared<engine::ProviderContainer>();
        auto used = platform_;
        provider_ = engine::notifierProvider<VoiceRecordingNotifier>(
            "voiceRecordingSound", [used] { return std::make_shared<VoiceRecordingNotifier>(used); });
        recorder_ = container_->read(provider_->notifier());
        container_->read(*provider_);
        runUntilComplete(recorder_->recovered());
    }

    void TearDown() override {
        recorder_.reset();
        container_.reset();
        testing_support::pumpUntilIdle();
        speech_.reset();
        host_.reset();
        g_unsetenv("PULSE_SERVER");
        std::error_code error;
        if (!support_.empty()) fs::remove_all(support_, error);
        if (previousLogs_) vondi::AppLoggingService::replaceInstanceForTesting(previousLogs_);
    }

    static SoundServer& server() { return SoundServer::instance(); }

    bool waitFor(const std::function<bool()>& condition) { return pumpUntil(condition, std::chrono::seconds(60)); }
    // Waits until the encoder has been handed `seconds` of audio in all.
    bool reachEncodedSeconds(double seconds) {
        return waitFor([&] {
            return static_cast<double>(encoder_->appendedBytes()) >= seconds * CountingSonvelle::kBytesPerSecond;
        });
    }
    bool reachSeconds(int seconds) {
        return waitFor([&] { return recorder_->state().durationSec >= seconds; });
    }
    void saveAndWait() {
        runUntilComplete(recorder_->save(), std::chrono::seconds(30));
    }
    std::vector<std::string> leftInVoiceRecords() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(support_ / "voice_records")) {
            const auto name = entry.path().filename().string();
            if (name.rfind("recording_", 0) == 0) names.push_back(name);
        }
        return names;
    }

    std::shared_ptr<vondi::AppLoggingService> logs_ = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs_;
    std::optional<testing_support::PluginHost> host_;
    std::shared_ptr<CountingSonvelle> encoder_;
    std::unique_ptr<vondi::SpeechRecognitionService> speech_;
    std::shared_ptr<vondi::Preferences> prefs_ = vondi::Preferences::inMemory();
    fs::path support_;
    KeptUploads kept_;
    int uuids_ = 0;
    std::shared_ptr<VoiceRecordingPlatform> platform_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::optional<engine::NotifierProvider<VoiceRecordingNotifier>> provider_;
    std::shared_ptr<VoiceRecordingNotifier> recorder_;
};

TEST_F(RecorderWithSound, RecordPauseRecordSaveDeliversOneFileOfTheWholeLength) {
    // Driven by the audio handed to the encoder, not by the clock: how soon
    // and in what bursts the microphone's chunks arrive varies with the load.
    constexpr std::int64_t kSecond = CountingSonvelle::kBytesPerSecond;
    encoder_->limitTo(3 * kSecond);
    runUntilComplete(recorder_->startRecording(), std::chrono::seconds(60));
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::recording) << recorder_->state().errorMessage.value_or("");
    ASSERT_TRUE(reachEncodedSeconds(3.0));
    runUntilComplete(recorder_->pauseRecording(), std::chrono::seconds(60));
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::paused);
    encoder_->limitTo(5 * kSecond);
    runUntilComplete(recorder_->resumeRecording(), std::chrono::seconds(60));
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::recording) << recorder_->state().errorMessage.value_or("");
    ASSERT_TRUE(reachEncodedSeconds(5.0));
    if (recorder_->state().durationSec < 1) ASSERT_TRUE(reachSeconds(1));
    saveAndWait();
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::saved) << recorder_->state().errorMessage.value_or("");
    EXPECT_EQ(recorder_->state().assessmentFileUid.value_or(""), "afu-sound");
    ASSERT_EQ(kept_.files.size(), 1u);
    EXPECT_EQ(kept_.keys[0], "files/user-a/records/s1.aac");
    ASSERT_EQ(kept_.bodies.size(), 1u);
    EXPECT_NE(kept_.bodies[0].find("\"s3_key_audio\":\"files/user-a/records/s1.aac\""), std::string::npos);
    // Nothing reached the encoder while paused; the file holds the 5 s it was
    // handed, sealed twice (each seal pads to whole 64 ms frames).
    EXPECT_EQ(encoder_->appendedWhilePaused(), 0);
    EXPECT_EQ(encoder_->appendedBytes(), 5 * kSecond);
    const auto durationMs = adtsDurationMs(kept_.files[0]);
    RecordProperty("offeredMs", std::to_string(encoder_->offeredBytes() * 1000 / kSecond));
    RecordProperty("deliveredMs", std::to_string(durationMs));
    EXPECT_NEAR(durationMs, 5000, 300);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(kept_.files[0])), adtsValidEnd(kept_.files[0]));
    EXPECT_TRUE(leftInVoiceRecords().empty());
    EXPECT_TRUE(runUntilComplete(PendingRecordingStore((support_ / "voice_records" / "pending").string()).list()).empty());
    EXPECT_FALSE(runUntilComplete(prefs_->getString(VoiceRecordingNotifier::kDraftKey)).has_value());
}

TEST_F(RecorderWithSound, AServerThatStopsFlagsTheStallAndTheSaveKeepsTheAudio) {
    SoundServer own;
    if (!own.unavailable().empty()) GTEST_SKIP() << own.unavailable();
    g_setenv("PULSE_SERVER", own.address().c_str(), TRUE);
    runUntilComplete(recorder_->startRecording(), std::chrono::seconds(60));
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::recording) << recorder_->state().errorMessage.value_or("");
    // Two seconds of audio handed to the encoder, however late it arrives.
    ASSERT_TRUE(reachEncodedSeconds(2.0));
    own.stop();
    ASSERT_TRUE(waitFor([&] { return recorder_->state().captureStalled; }));
    EXPECT_EQ(recorder_->state().status, VoiceRecordingStatus::recording);
    saveAndWait();
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::saved) << recorder_->state().errorMessage.value_or("");
    ASSERT_EQ(kept_.files.size(), 1u);
    EXPECT_GE(adtsDurationMs(kept_.files[0]), 2000);
}

// A child records through the plug-ins and is killed once its capture has
// grown for 3 s past a draft write; the next start restores the capture
// paused with the draft's seconds plus 3, and resuming and saving delivers
// one file of the whole length.
TEST_F(RecorderWithSound, ACaptureKilledMidRecordingIsRestoredAndSavedWhole) {
    // This test's recorder stays out of the child's folder.
    recorder_.reset();
    container_.reset();
    testing_support::pumpUntilIdle();
    const fs::path folder = support_ / "child";
    const fs::path prefsFile = support_ / "child-preferences.json";
    fs::create_directories(folder);
    std::vector<std::string> args = {RECORDER_SOUND_CHILD, folder.string(), prefsFile.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error))
        << (error ? error->message : "");
    const fs::path capture = folder / "voice_records" / "recording_killed1.aac";
    auto readDraft = [&](std::int64_t* seconds, std::int64_t* persistedMs) {
        auto text = runUntilComplete(vondi::Preferences(prefsFile).getString(VoiceRecordingNotifier::kDraftKey));
        if (!text) return false;
        const auto draft = vondi::Json::parse(*text);
        *seconds = draft.value("durationAtLastTick", std::int64_t{0});
        *persistedMs = draft.value("persistedAtMs", std::int64_t{0});
        return true;
    };
    auto modifiedMs = [&] {
        struct stat info {};
        if (::stat(capture.c_str(), &info) != 0) return std::int64_t{0};
        return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    };
    bool childEnded = false;
    auto endChild = [&] {
        if (childEnded) return;
        childEnded = true;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        g_spawn_close_pid(pid);
    };
    // Whatever ends the test, the child goes with it: left running it holds the
    // test's output open and the whole run waits for the time limit.
    struct EndChildOnExit {
        std::function<void()> end;
        ~EndChildOnExit() { end(); }
    } endOnExit{endChild};
    // A throttled draft write from the fifth second on, seen soon after it was
    // made; then, once the capture file has grown for 3 s past it, the child
    // is frozen and its file looked at. Frames land some time after their
    // sound, in bursts on a loaded machine: when the file jumped past 4 s, or
    // the next draft write came first, the child goes on to the next write.
    std::int64_t persistedAtMs = 0;
    std::int64_t draftSeconds = 0;
    std::int64_t grewMs = -1;
    for (int tries = 0; tries < 6 && grewMs < 0; ++tries) {
        const std::int64_t previous = persistedAtMs;
        const bool written = waitFor([&] {
            return readDraft(&draftSeconds, &persistedAtMs) && draftSeconds >= 5 && persistedAtMs != previous &&
                   g_get_real_time() / 1000 < persistedAtMs + 1500;
        });
        if (!written) {
            endChild();
            FAIL() << "the child wrote no draft after 5 s";
        }
        if (!waitFor([&] { return modifiedMs() >= persistedAtMs + 3000; })) {
            endChild();
            FAIL() << "the capture file stopped growing after the draft";
        }
        kill(pid, SIGSTOP);
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
        std::int64_t seconds = 0;
        std::int64_t persisted = 0;
        const bool sameDraft = readDraft(&seconds, &persisted) && persisted == persistedAtMs;
        const std::int64_t grew = modifiedMs() - persistedAtMs;
        RecordProperty("grewMs" + std::to_string(tries), std::to_string(grew));
        if (sameDraft && grew < 4000) {
            grewMs = grew;
        } else {
            kill(pid, SIGCONT);
        }
    }
    endChild();
    ASSERT_GE(grewMs, 3000) << "no look at the file fell within 3 to 4 s of a draft write";

    auto platform = std::make_shared<VoiceRecordingPlatform>(*platform_);
    platform->preferences = std::make_shared<vondi::Preferences>(prefsFile);
    platform->supportDirectory = [folder] { return folder; };
    container_ = std::make_shared<engine::ProviderContainer>();
    provider_ = engine::notifierProvider<VoiceRecordingNotifier>(
        "voiceRecordingAfterKill", [platform] { return std::make_shared<VoiceRecordingNotifier>(platform); });
    recorder_ = container_->read(provider_->notifier());
    container_->read(*provider_);
    runUntilComplete(recorder_->recovered(), std::chrono::seconds(60));
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::paused);
    EXPECT_EQ(recorder_->state().durationSec, draftSeconds + 3);
    const std::int64_t beforeMs = adtsDurationMs(capture);
    ASSERT_GT(beforeMs, 0);
    runUntilComplete(recorder_->resumeRecording(), std::chrono::seconds(60));
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::recording) << recorder_->state().errorMessage.value_or("");
    ASSERT_TRUE(reachEncodedSeconds(2.0));
    saveAndWait();
    ASSERT_EQ(recorder_->state().status, VoiceRecordingStatus::saved) << recorder_->state().errorMessage.value_or("");
    ASSERT_EQ(kept_.files.size(), 1u);
    EXPECT_EQ(kept_.keys[0], "files/user-a/records/killed1.aac");
    // Everything from before the kill, then what came after the resume.
    const std::int64_t appendedMs = encoder_->appendedBytes() * 1000 / CountingSonvelle::kBytesPerSecond;
    const std::int64_t deliveredMs = adtsDurationMs(kept_.files[0]);
    RecordProperty("beforeKillMs", std::to_string(beforeMs));
    RecordProperty("appendedMs", std::to_string(appendedMs));
    RecordProperty("deliveredMs", std::to_string(deliveredMs));
    EXPECT_NEAR(deliveredMs, beforeMs + appendedMs, 300);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(kept_.files[0])), adtsValidEnd(kept_.files[0]));
}

}  // namespace
}  // namespace quillory
