// The recorder screen on the real recorder and encoder plug-ins, fed by a
// private sound server: what the user taps ends as one file of the recorded length.

#include "app/screens/voice_recording/voice_recording_screen.h"

#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/tests/recorder/counting_sonvelle.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/sound_server.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/utils/preferences.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <filesystem>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using recorder_test::adtsDurationMs;
using recorder_test::CountingSonvelle;
using S = VoiceRecordingStatus;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;

// Runs the screen with the real recorder and encoder plug-ins on a sound server of the test's own,
// and stands in for the upload and the summary request alone. GoogleTest runs TearDown even when
// SetUp skips, so the clean-up has to cope with members that were not yet built.
class VoiceRecordingScreenWithSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display for the plug-ins' view";
        auto& server = testing_support::SoundServer::instance();
        if (!server.unavailable().empty()) GTEST_SKIP() << "no sound server could start: " << server.unavailable();
        // The sound client library takes its server from this variable, so it is set before the
        // plug-ins exist and can connect.
        g_setenv("PULSE_SERVER", server.address().c_str(), TRUE);
        // The former log service is kept so that TearDown can put it back for the tests that
        // follow.
        previousLogs_ = vondi::AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
        host_.emplace();
        host_->registerPlugin("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
        host_->registerPlugin("SonvellePlugin", sonvelle_plugin_register_with_registrar);
        // Wraps the real encoder channel, passing audio on while counting it and holding it to a
        // limit. It becomes the platform's instance before the recorder is created, so the
        // recorder's calls go through it.
        encoder_ = std::make_shared<CountingSonvelle>(std::make_shared<sonvelle::MethodChannelSonvelle>(host_->messenger()));
        sonvelle::SonvellePlatform::setInstance(encoder_);
        speech_ = std::make_unique<vondi::SpeechRecognitionService>(host_->messenger());
        gchar* dir = g_dir_make_tmp("recorder-screen-XXXXXX", nullptr);
        // The path takes its own copy of the name, so the string from GLib can be freed right
        // after.
        support_ = dir;
        g_free(dir);
        fs::create_directories(support_ / "kept");

        auto platform = std::make_shared<VoiceRecordingPlatform>();
        FlBinaryMessenger* messenger = host_->messenger();
        // The messenger is a plain pointer owned by host_. That is why TearDown disposes the
        // container, and the recorder with it, before it resets the host.
        platform->makeRecorder = [messenger] { return makePluginMicrophoneRecorder(messenger); };
        platform->preferences = prefs_;
        platform->supportDirectory = [this] { return support_; };
        platform->speech = speech_.get();
        // Countable ids, s1 and then s2, let the test name the storage key in advance.
        platform->newUuid = [this] { return "s" + std::to_string(++uuids_); };
        platform->currentOwner = [] { return std::optional<RecordingOwnerId>(RecordingOwnerId{"user-a", "dev"}); };
        platform->accessToken = []() -> engine::Future<std::string> { co_return "token"; };
        platform->configureUploader = [this](PendingRecordingUploaderDeps& deps) {
            // Copies the recording out at the moment of upload, so the test can measure it
            // whatever becomes of the original. The copies are named by their order: 0, 1 and so
            // on.
            deps.upload = [this](std::string path, std::string key, engine::AbortSignal) -> engine::Future<void> {
                const fs::path copy = support_ / "kept" / std::to_string(uploaded_.size());
                fs::copy_file(path, copy);
                uploaded_.push_back(copy);
                co_return;
            };
            // Keeps the request body for the test and answers with success, so the save runs
            // through to its end.
            deps.summarize = [this](std::string, std::string, std::string body,
                                    engine::AbortSignal) -> engine::Future<SummarizeReply> {
                summaries_.push_back(body);
                co_return SummarizeReply{200, "{\"assessment_file_uid\":\"afu-screen\"}"};
            };
            deps.bucket = [] { return std::string("test-bucket"); };
            deps.environment = "dev";
        };
        engine::ProviderContainerOptions options;
        options.overrides.push_back(voiceRecordingProvider.overrideWith(
            [platform] { return std::make_shared<VoiceRecordingNotifier>(platform); }));
        container_ = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        // Creates the recorder and lets its recovery finish before the screen is built, since the
        // router below opens straight on the recording page.
        runUntilComplete(recorder()->recovered());

        std::vector<engine::RouteNode> routes;
        routes.push_back(engine::Route{.path = "/", .redirect = [](const engine::RouteState&) {
                                           return std::optional<std::string>("/dashboard");
                                       }});
        routes.push_back(engine::Route{.path = "/dashboard", .builder = [](const engine::PageContext&) {
                                           auto* label = Gtk::make_managed<Gtk::Label>("dashboard");
                                           label->show();
                                           return label;
                                       }});
        routes.push_back(engine::Route{.path = "/voice-recording", .builder = [](const engine::PageContext& c) {
                                           auto* screen = Gtk::manage(new VoiceRecordingScreen(c.ref));
                                           screen->show();
                                           return screen;
                                       }});
        router_ = std::make_shared<engine::Router>(
            engine::RouterConfig{.routes = std::move(routes), .initialLocation = "/voice-recording"});
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(800, 700);
        toasts_ = Gtk::manage(new engine::ui::ToastLayer());
        auto* dialogs = Gtk::manage(new engine::ui::OverlayLayer());
        dialogs->setContent(*Gtk::make_managed<engine::RouterView>(router_, scope_->ref()));
        toasts_->setContent(*dialogs);
        window_->add(*toasts_);
        window_->show_all();
        testing_support::pumpUntilIdle();
    }

    void TearDown() override {
        // The reverse of SetUp: the widgets, then the scope and container they depend on, then the
        // speech service and the plug-in host whose messenger these used. The loop runs in between
        // so that pending callbacks still find the host.
        window_.reset();
        scope_.reset();
        if (container_) container_->dispose();
        testing_support::pumpUntilIdle();
        speech_.reset();
        host_.reset();
        g_unsetenv("PULSE_SERVER");
        std::error_code error;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // stop the log service from being restored.
        if (!support_.empty()) fs::remove_all(support_, error);
        if (previousLogs_) vondi::AppLoggingService::replaceInstanceForTesting(previousLogs_);
    }

    std::shared_ptr<VoiceRecordingNotifier> recorder() { return container_->read(voiceRecordingProvider.notifier()); }
    S status() { return container_->read(voiceRecordingProvider).status; }
    // Audio arrives in real time and the machine may be slow, hence the long limit; the wait ends
    // as soon as the condition holds.
    bool waitFor(const std::function<bool()>& condition) { return pumpUntil(condition, std::chrono::seconds(60)); }
    void tap(const char* name) {
        Gtk::Widget* widget = testing_support::findByName(*window_, name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
    }
    bool toasted(const std::string& text) {
        for (Gtk::Widget* w : testing_support::findAllByName(*toasts_, "toast-text"))
            if (auto* label = dynamic_cast<Gtk::Label*>(w); label && label->get_text() == text) return true;
        return false;
    }

    std::shared_ptr<vondi::AppLoggingService> logs_ = std::make_shared<vondi::AppLoggingService>();
    // Stays empty when SetUp skipped before replacing the log service, and TearDown then restores
    // nothing.
    std::shared_ptr<vondi::AppLoggingService> previousLogs_;
    std::optional<testing_support::PluginHost> host_;
    std::shared_ptr<CountingSonvelle> encoder_;
    std::unique_ptr<vondi::SpeechRecognitionService> speech_;
    std::shared_ptr<vondi::Preferences> prefs_ = vondi::Preferences::inMemory();
    fs::path support_;
    int uuids_ = 0;
    // Paths of the copies, not of the recorder's own files, in the order of upload.
    std::vector<fs::path> uploaded_;
    std::vector<std::string> summaries_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::shared_ptr<engine::Router> router_;
    std::unique_ptr<Gtk::Window> window_;
    engine::ui::ToastLayer* toasts_ = nullptr;
};

TEST_F(VoiceRecordingScreenWithSound, RecordPauseResumeAndSaveThroughTheScreen) {
    // Measured by the audio handed to the encoder, not by the clock, so the
    // machine's load does not change what the file holds.
    constexpr std::int64_t kSecond = CountingSonvelle::kBytesPerSecond;
    // The limit counts from the start of the capture, not from the last resume: 3 s of audio here
    // and 5 s later give a file of 5 s, not 8. Audio beyond it does not lengthen the file, however
    // late the next tap comes.
    encoder_->limitTo(3 * kSecond);
    tap("voice_recording_record_area");
    ASSERT_TRUE(waitFor([&] { return status() == S::recording; })) << voiceRecordingStatusName(status());
    ASSERT_TRUE(waitFor([&] { return encoder_->appendedBytes() >= 3 * kSecond; }));
    tap("voice_recording_record_area");
    ASSERT_TRUE(waitFor([&] { return status() == S::paused; }));
    // Raised while the capture is still paused, so that there is room for two more seconds when
    // the tap resumes it.
    encoder_->limitTo(5 * kSecond);
    tap("voice_recording_record_area");
    ASSERT_TRUE(waitFor([&] { return status() == S::recording; }));
    ASSERT_TRUE(waitFor([&] { return encoder_->appendedBytes() >= 5 * kSecond; }));
    // The recorder's own count of seconds advances apart from the bytes, so it is awaited as well
    // before the save.
    ASSERT_TRUE(waitFor([&] { return container_->read(voiceRecordingProvider).durationSec >= 1; }));
    // Saves straight from recording, without a pause first, so the save has to end the running
    // capture itself.
    tap("voice_recording_save");
    ASSERT_TRUE(waitFor([&] { return router_->location() == "/dashboard"; }));
    EXPECT_TRUE(toasted("Recording saved"));
    EXPECT_EQ(status(), S::idle);
    // The microphone's audio during the pause must not reach the encoder; if it did, the file
    // would hold sound the user had left out.
    EXPECT_EQ(encoder_->appendedWhilePaused(), 0);
    ASSERT_EQ(uploaded_.size(), 1u);
    ASSERT_EQ(summaries_.size(), 1u);
    // The key is made from the owner "user-a" and the first id, s1, so the summary request names
    // the recording this capture began with.
    EXPECT_NE(summaries_[0].find("\"s3_key_audio\":\"files/user-a/records/s1.aac\""), std::string::npos);
    // 5 s within 300 ms, so 4,700 to 5,300 ms. Losing the part before the pause would leave about
    // 2,000 ms, and losing the part after it about 3,000.
    EXPECT_NEAR(adtsDurationMs(uploaded_[0]), 5000, 300);
}

}  // namespace
}  // namespace quillory
