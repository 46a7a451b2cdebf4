#pragma once

// What the voice recorder takes from the platform: the microphone, the wake
// lock, the preferences store, the support folder, the speech service and
// the signed-in owner. Tests replace each; the defaults are the desktop's.

#include "engine/async/future.h"
#include "app/services/records/queue_files.h"
#include "engine/async/subscription.h"
#include "engine/embedding/fl_binary_messenger.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class Preferences;
class SpeechRecognitionService;
}  // namespace vondi

namespace quillory {

// 16-bit signed little-endian PCM at 16 kHz, one channel.
class MicrophoneRecorder {
public:
    virtual ~MicrophoneRecorder() = default;
    virtual engine::Future<bool> hasPermission() = 0;
    // Each chunk reaches onChunk until the subscription ends or the recorder
    // stops; a stream failure reaches onError. A refused start is thrown.
    virtual engine::Future<engine::Subscription> startStream(std::function<void(std::vector<std::uint8_t>)> onChunk,
                                                             std::function<void(std::exception_ptr)> onError) = 0;
    virtual engine::Future<void> stop() = 0;
};

// Keeps the session from idling or suspending while audio is captured.
class RecordingWakeLock {
public:
    virtual ~RecordingWakeLock() = default;
    // May throw; the recorder only logs that.
    virtual void enable() = 0;
    // Never throws.
    virtual void release() = 0;
};

// Who a capture belongs to: the signed-in user of one backend environment.
using RecordingOwnerId = QueueOwner;

struct PendingRecordingUploaderDeps;

struct VoiceRecordingPlatform {
    // The microphone, made on first use and kept.
    std::function<std::shared_ptr<MicrophoneRecorder>()> makeRecorder;
    std::shared_ptr<RecordingWakeLock> wakeLock;
    // Null: vondi::Preferences::instance() at each use.
    std::shared_ptr<vondi::Preferences> preferences;
    // The per-user application support folder; created private when missing.
    std::function<std::filesystem::path()> supportDirectory;
    // Null: the process-wide service.
    vondi::SpeechRecognitionService* speech = nullptr;
    // A random version-4 UUID text.
    std::function<std::string()> newUuid;
    // Null: from the sign-in session and the selected environment.
    std::function<std::optional<RecordingOwnerId>()> currentOwner;
    // Null: AuthController::getAccessToken.
    std::function<engine::Future<std::string>()> accessToken;
    // Adjusts the queue uploader's dependencies before it is made (tests put
    // in their transports).
    std::function<void(PendingRecordingUploaderDeps&)> configureUploader;

    // The desktop's: the recorder plug-in's client, gtk_application_inhibit,
    // the process-wide preferences and speech service, the shared support folder.
    static std::shared_ptr<VoiceRecordingPlatform> desktop();
};

// The desktop's wake lock: gtk_application_inhibit (idle, suspend) on the
// default GtkApplication; nothing when the process has none.
std::shared_ptr<RecordingWakeLock> makeGtkRecordingWakeLock();

// The recorder plug-in's client; with no messenger, the default one.
std::shared_ptr<MicrophoneRecorder> makePluginMicrophoneRecorder(FlBinaryMessenger* messenger = nullptr);

}  // namespace quillory
