#pragma once

// The application's side of the audio recorder plug-in: microphone PCM
// (signed 16-bit little-endian) over "com.quillory/audio_recorder" and its
// event channel.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/embedding/event_channel.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace audio_recorder {

inline constexpr const char* kMethodChannelName = "com.quillory/audio_recorder";
inline constexpr const char* kEventChannelName = "com.quillory/audio_recorder/events";

class AudioRecorderClient {
public:
    // With no messenger, the default one.
    explicit AudioRecorderClient(FlBinaryMessenger* messenger = nullptr);

    engine::Future<bool> hasPermission();
    // Starts recording; each chunk reaches onChunk until the subscription is
    // cancelled or the recording stops. A failure to start is thrown.
    engine::Future<engine::Subscription> startStream(int sampleRate, int channels,
                                                     std::function<void(std::vector<std::uint8_t>)> onChunk,
                                                     std::function<void(std::exception_ptr)> onError = {});
    engine::Future<void> stop();

private:
    engine::MethodChannel methods_;
    engine::EventChannel events_;
};

}  // namespace audio_recorder
