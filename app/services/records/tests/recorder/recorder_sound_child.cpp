// Records with the real plug-ins until the parent test kills it:
//   recorder_sound_child SUPPORT_FOLDER PREFERENCES_FILE
// PULSE_SERVER and DISPLAY come from the environment.

#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/voice_recording_notifier.h"
#include "engine/state/state.h"
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#include "plugins/sonvelle/client/sonvelle.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "testing/display_connect.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/utils/preferences.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: recorder_sound_child SUPPORT_FOLDER PREFERENCES_FILE\n");
        return 2;
    }
    if (!testing_support::initGtkOnSharedDisplay(&argc, &argv)) return 2;
    const std::filesystem::path support = argv[1];
    auto prefs = std::make_shared<vondi::Preferences>(argv[2]);

    testing_support::PluginHost host;
    host.registerPlugin("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
    host.registerPlugin("SonvellePlugin", sonvelle_plugin_register_with_registrar);
    sonvelle::SonvellePlatform::setInstance(std::make_shared<sonvelle::MethodChannelSonvelle>(host.messenger()));
    vondi::SpeechRecognitionService speech(host.messenger());

    auto platform = std::make_shared<quillory::VoiceRecordingPlatform>();
    FlBinaryMessenger* messenger = host.messenger();
    platform->makeRecorder = [messenger] { return quillory::makePluginMicrophoneRecorder(messenger); };
    platform->preferences = prefs;
    platform->supportDirectory = [support] { return support; };
    platform->speech = &speech;
    platform->newUuid = [] { return std::string("killed1"); };
    platform->currentOwner = [] {
        return std::optional<quillory::RecordingOwnerId>(quillory::RecordingOwnerId{"user-a", "dev"});
    };
    platform->accessToken = []() -> engine::Future<std::string> { co_return "token"; };
    // Offline: nothing leaves this process.
    platform->configureUploader = [](quillory::PendingRecordingUploaderDeps& deps) {
        deps.upload = [](std::string, std::string, engine::AbortSignal) -> engine::Future<void> {
            throw std::runtime_error("offline");
        };
        deps.summarize = [](std::string, std::string, std::string,
                            engine::AbortSignal) -> engine::Future<quillory::SummarizeReply> {
            throw std::runtime_error("offline");
        };
        deps.bucket = [] { return std::string("test-bucket"); };
        deps.environment = "dev";
    };

    auto container = std::make_shared<engine::ProviderContainer>();
    auto provider = engine::notifierProvider<quillory::VoiceRecordingNotifier>(
        "voiceRecordingChild", [platform] { return std::make_shared<quillory::VoiceRecordingNotifier>(platform); });
    auto recorder = container->read(provider.notifier());
    container->read(provider);
    testing_support::runUntilComplete(recorder->recovered(), std::chrono::seconds(20));
    testing_support::runUntilComplete(recorder->startRecording(), std::chrono::seconds(20));
    if (recorder->state().status != quillory::VoiceRecordingStatus::recording) {
        std::fprintf(stderr, "did not start: %s\n", recorder->state().errorMessage.value_or("?").c_str());
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    // Until killed.
    for (;;) g_main_context_iteration(nullptr, TRUE);
}
