#pragma once

// The client of a native speech recogniser on "quillory/apple_speech" and its
// event channel. The desktop has no native side: availability is false.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/embedding/event_channel.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "vondi_common/speech/transcript_segment.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vondi {

class AppleSpeechBackend {
public:
    static constexpr const char* kMethodChannelName = "quillory/apple_speech";
    static constexpr const char* kEventChannelName = "quillory/apple_speech/events";

    // With no messenger, the default one.
    explicit AppleSpeechBackend(FlBinaryMessenger* messenger = nullptr);

    // Asked once and remembered: no native side, an error reply or no reply
    // give false. Other failures are thrown and not remembered.
    engine::Future<bool> isAvailable();
    engine::Stream<TranscriptSegment> segmentStream() const { return segments_.stream(); }
    engine::Future<void> start(bool continueSession);
    // Sent without waiting for the reply.
    void pushPcm(std::span<const std::uint8_t> chunk);
    engine::Future<void> stop();

private:
    void onEvent(const engine::Value& event);
    engine::Future<bool> askAvailability();

    engine::MethodChannel methods_;
    engine::EventChannel events_;
    engine::Subscription eventSubscription_;
    engine::StreamController<TranscriptSegment> segments_;
    std::optional<bool> available_;
    std::optional<engine::Future<bool>> asking_;
};

}  // namespace vondi
