/*
 * Passes speech recognition to the platform side over a method channel for commands and audio and
 * an event channel for results. start() subscribes to the events and then sends the command; audio
 * goes out through pushPcm(), and each transcript event comes back through onEvent(), which turns
 * it into a segment on segments_. stop() ends the subscription. The answer to isAvailable() is
 * kept in available_ once it is known.
 */
#include "vondi_common/speech/apple_speech_backend.h"

#include "engine/embedding/value.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <string>

namespace vondi {

namespace {

std::string platformMessage(const engine::PlatformException& e) { return e.message().value_or(e.code()); }

}  // namespace

AppleSpeechBackend::AppleSpeechBackend(FlBinaryMessenger* messenger)
    : methods_(kMethodChannelName, messenger), events_(kEventChannelName, messenger) {}

engine::Future<bool> AppleSpeechBackend::isAvailable() {
    if (available_) co_return *available_;
    // Callers that come while the question is out wait for its answer, so the
    // channel hears it once.
    if (!asking_) asking_ = askAvailability();
    // A copy, because the first waiter to resume clears the member while others may still be
    // waiting on the same answer.
    const engine::Future<bool> asking = *asking_;
    try {
        const bool available = co_await asking;
        asking_.reset();
        co_return available;
    } catch (...) {
        // Reached only by errors askAvailability() does not turn into false. available_ is still
        // unset then, so the next call asks again.
        asking_.reset();
        throw;
    }
}

engine::Future<bool> AppleSpeechBackend::askAvailability() {
    bool available = false;
    try {
        const engine::Value reply = co_await methods_.invokeMethod("isAvailable");
        available = reply.type() == FL_VALUE_TYPE_BOOL && reply.asBool();
    } catch (const engine::MissingPluginException&) {
        available = false;
    } catch (const engine::PlatformException& e) {
        logWarning("[AppleSpeech] isAvailable failed: " + platformMessage(e));
        available = false;
    }
    // A false that came from an error is kept as well, so later calls do not ask again.
    available_ = available;
    co_return available;
}

engine::Future<void> AppleSpeechBackend::start(bool continueSession) {
    // Dropping an earlier subscription keeps a second start from delivering each event twice.
    // Listening begins before the command is sent, so early events are not missed.
    eventSubscription_.cancel();
    eventSubscription_ = events_.receiveBroadcastStream().listen(
        [this](const engine::Value& event) { onEvent(event); },
        [](std::exception_ptr error) { logError("[AppleSpeech] event error: " + errorText(error)); });
    co_await methods_.invokeMethod("start", engine::Value::map({{"continueSession", continueSession}}));
}

void AppleSpeechBackend::pushPcm(std::span<const std::uint8_t> chunk) {
    auto sending = methods_.invokeMethod("pushPcm", engine::Value::uint8List(chunk));
    // Nobody awaits the send, so the callback keeps its own copy of the future and calls value()
    // to bring out a failure.
    sending.onComplete([sending] {
        try {
            sending.value();
        } catch (const engine::PlatformException& e) {
            logWarning("[AppleSpeech] pushPcm failed: " + platformMessage(e));
        } catch (...) {
            engine::reportUncaughtError(std::current_exception());
        }
    });
}

engine::Future<void> AppleSpeechBackend::stop() {
    try {
        co_await methods_.invokeMethod("stop");
    } catch (const engine::PlatformException& e) {
        logWarning("[AppleSpeech] stop failed: " + platformMessage(e));
    }
    eventSubscription_.cancel();
}

void AppleSpeechBackend::onEvent(const engine::Value& event) {
    if (event.type() != FL_VALUE_TYPE_MAP) return;
    const auto type = event.lookup("type");
    if (!type || type->type() != FL_VALUE_TYPE_STRING) return;
    const auto textOf = [&](const char* key) -> std::optional<std::string> {
        const auto value = event.lookup(key);
        if (!value || value->type() != FL_VALUE_TYPE_STRING) return std::nullopt;
        return std::string(value->asString());
    };
    if (type->asString() == "error") {
        logError("[AppleSpeech] native error: " + textOf("message").value_or(""));
        return;
    }
    if (type->asString() != "transcript") return;
    // An event with only its type gives empty text, "Speaker 1", time 0 and a partial segment.
    TranscriptSegment segment{textOf("text").value_or(""), textOf("speaker").value_or("Speaker 1"), 0, true};
    if (const auto start = event.lookup("startTime")) {
        // The channel keeps integers and floats apart, so a start time of 3 arrives as an integer
        // and needs its own branch.
        if (start->type() == FL_VALUE_TYPE_INT) segment.startTime = static_cast<double>(start->asInt());
        if (start->type() == FL_VALUE_TYPE_FLOAT) segment.startTime = start->asFloat();
    }
    if (const auto partial = event.lookup("isPartial"); partial && partial->type() == FL_VALUE_TYPE_BOOL) {
        segment.isPartial = partial->asBool();
    }
    segments_.add(std::move(segment));
}

}  // namespace vondi
