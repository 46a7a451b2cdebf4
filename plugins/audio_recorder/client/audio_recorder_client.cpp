/*
 * Wraps the two channels in futures and callbacks: startStream subscribes to the events before it
 * invokes "start", and stop sends its call without touching the subscription the caller holds.
 */
#include "plugins/audio_recorder/client/audio_recorder_client.h"

#include "engine/embedding/value.h"

#include <utility>

namespace audio_recorder {

AudioRecorderClient::AudioRecorderClient(FlBinaryMessenger* messenger)
    : methods_(kMethodChannelName, messenger), events_(kEventChannelName, messenger) {}

engine::Future<bool> AudioRecorderClient::hasPermission() {
    const engine::Value reply = co_await methods_.invokeMethod("hasPermission");
    // A reply of another type, null included, counts as no permission instead of reaching asBool.
    co_return reply.type() == FL_VALUE_TYPE_BOOL && reply.asBool();
}

engine::Future<engine::Subscription> AudioRecorderClient::startStream(
    int sampleRate, int channels, std::function<void(std::vector<std::uint8_t>)> onChunk,
    std::function<void(std::exception_ptr)> onError) {
    // Listening first, so the first chunk after "start" is not missed.
    engine::Subscription subscription = events_.receiveBroadcastStream().listen(
        [onChunk = std::move(onChunk)](const engine::Value& event) {
            if (event.type() != FL_VALUE_TYPE_UINT8_LIST) return;
            const auto bytes = event.asUint8List();
            onChunk(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        },
        std::move(onError));
    // If this throws, the coroutine ends before the subscription is handed over, so the caller
    // gets only the exception.
    co_await methods_.invokeMethod("start", engine::Value::map({{"sampleRate", sampleRate}, {"channels", channels}}));
    co_return subscription;
}

engine::Future<void> AudioRecorderClient::stop() { co_await methods_.invokeMethod("stop"); }

}  // namespace audio_recorder
