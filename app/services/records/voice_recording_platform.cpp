/*
 * Supplies the desktop implementations of what the recorder needs from its platform: a microphone
 * backed by the recorder plug-in and a wake lock backed by GTK. VoiceRecordingPlatform::desktop()
 * bundles them with the support folder and a UUID source. The microphone is created when its
 * factory is called, whereas the wake lock exists from the start but inhibits nothing until
 * enabled.
 */
#include "app/services/records/voice_recording_platform.h"

#include "app/services/platform/support_folder.h"
#include "plugins/audio_recorder/client/audio_recorder_client.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/utils/uuid.h"

#include <gtk/gtk.h>

#include <stdexcept>

namespace quillory {

namespace {

// These must match the PCM format MicrophoneRecorder promises: at 16-bit samples, one second is
// 16000 × 1 × 2 = 32000 bytes.
constexpr int kRecorderSampleRate = 16000;
constexpr int kRecorderChannels = 1;

class PluginMicrophoneRecorder final : public MicrophoneRecorder {
public:
    explicit PluginMicrophoneRecorder(FlBinaryMessenger* messenger) : client_(messenger) {}

    engine::Future<bool> hasPermission() override { return client_.hasPermission(); }
    engine::Future<engine::Subscription> startStream(std::function<void(std::vector<std::uint8_t>)> onChunk,
                                                     std::function<void(std::exception_ptr)> onError) override {
        return client_.startStream(kRecorderSampleRate, kRecorderChannels, std::move(onChunk), std::move(onError));
    }
    engine::Future<void> stop() override { return client_.stop(); }

private:
    audio_recorder::AudioRecorderClient client_;
};

// Holds at most one inhibition. A nonzero cookie_ goes together with an owned reference in
// application_; both are set by enable() and cleared by release().
class GtkRecordingWakeLock final : public RecordingWakeLock {
public:
    ~GtkRecordingWakeLock() override { release(); }

    void enable() override {
        // Repeated calls do not stack, so a single release() ends the inhibition however often
        // this was called.
        if (cookie_ != 0) return;
        GApplication* application = g_application_get_default();
        // Without a GTK application this does nothing and leaves the cookie at 0, so a later call
        // tries again.
        if (application == nullptr || !GTK_IS_APPLICATION(application)) return;
        GtkApplication* gtkApplication = GTK_APPLICATION(application);
        // The active window may be null, which GTK accepts here.
        cookie_ = gtk_application_inhibit(gtkApplication, gtk_application_get_active_window(gtkApplication),
                                          static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_IDLE |
                                                                                  GTK_APPLICATION_INHIBIT_SUSPEND),
                                          "Recording audio");
        // GTK reports a refusal as cookie 0. Throwing before the reference is taken leaves
        // release() with nothing to undo.
        if (cookie_ == 0) throw std::runtime_error("the session refused to stay awake");
        application_ = gtkApplication;
        g_object_ref(application_);
    }

    void release() override {
        if (cookie_ == 0 || application_ == nullptr) return;
        // The cookie is valid only for the application that issued it, so uninhibit comes before
        // the reference is dropped. Resetting both fields afterwards makes a second release()
        // harmless and lets enable() work again.
        gtk_application_uninhibit(application_, cookie_);
        g_object_unref(application_);
        application_ = nullptr;
        cookie_ = 0;
    }

private:
    GtkApplication* application_ = nullptr;
    guint cookie_ = 0;
};

}  // namespace

std::shared_ptr<RecordingWakeLock> makeGtkRecordingWakeLock() { return std::make_shared<GtkRecordingWakeLock>(); }

std::shared_ptr<MicrophoneRecorder> makePluginMicrophoneRecorder(FlBinaryMessenger* messenger) {
    return std::make_shared<PluginMicrophoneRecorder>(messenger);
}

// Members not set here stay null, which selects the defaults described at their declarations. Each
// makeRecorder call builds a new recorder, so the caller must keep the one it gets; the wake lock
// is one shared object.
std::shared_ptr<VoiceRecordingPlatform> VoiceRecordingPlatform::desktop() {
    auto platform = std::make_shared<VoiceRecordingPlatform>();
    platform->makeRecorder = [] { return makePluginMicrophoneRecorder(); };
    platform->wakeLock = makeGtkRecordingWakeLock();
    platform->supportDirectory = [] { return std::filesystem::path(ensureSupportFolder()); };
    platform->newUuid = [] { return vondi::randomUuid(); };
    return platform;
}

}  // namespace quillory
