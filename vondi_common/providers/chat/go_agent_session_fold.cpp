// The session controller's streaming fold: "token" deltas placed by UTF-8
// byte offset into the streamed text, replays dropped, gaps recovered by one
// forced state fetch, and state updates batched to one per publish interval.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "vondi_common/providers/chat/go_agent_session_rules.h"

#include <memory>
#include <string>
#include <string_view>

namespace vondi {

namespace {

// Upper bound on how long streamed text waits in the buffer before it reaches the state.
constexpr engine::Duration kStreamingPublishDelay = engine::milliseconds(75);

}  // namespace

void GoAgentSessionController::foldStreamingDelta(const std::string& delta, std::optional<std::int64_t> offset) {
    // An empty delta returns before anything else, so it does not release a held clear.
    if (delta.empty()) return;
    // New text means the previous answer's held clear takes effect first.
    if (heldStreamClear_) releaseHeldStreamClear();
    std::optional<std::int64_t> at = usableStreamOffset(offset);
    // Without a usable offset the text cannot be placed. What is buffered is published, the fold
    // is marked invalid and the delta is dropped; the fetch is left to the next token that has an
    // offset.
    if (!at) {
        flushPendingStreamingTail();
        copyState({.streamFoldValid = false});
        return;
    }
    // A buffered tail counts as a valid fold, because it was only started on one. With neither,
    // the delta is dropped and the fetch supplies the text.
    if (!pendingStreamingTailEnd_ && !state().streamFoldValid) {
        recoverStreamingFold();
        return;
    }
    // The flush must come first: it sets streamFoldValid to true, which would undo the
    // invalidation if the two were swapped.
    auto gap = [this] {
        flushPendingStreamingTail();
        copyState({.streamFoldValid = false});
        recoverStreamingFold();
    };
    std::int64_t foldEnd = effectiveStreamFoldOffset();
    // With the fold ending at byte 10, a delta at 12 means bytes 10 and 11 never arrived.
    if (*at > foldEnd) {
        gap();
        return;
    }
    auto length = static_cast<std::int64_t>(delta.size());
    // Counts how many leading bytes are already folded. With the fold at 10, a 6-byte delta at 6
    // has 4 seen bytes, so its last 2 are appended and the new end is 12. A 4-byte delta at 6 is
    // dropped whole.
    std::int64_t seen = foldEnd - *at;
    if (seen >= length) return;  // a replay of text already folded
    std::string_view unseen = std::string_view(delta).substr(static_cast<std::size_t>(seen));
    // An overlap that ends inside a character cannot be placed.
    if (!isWellFormedUtf8(unseen)) {
        gap();
        return;
    }
    if (!pendingStreamingTail_) pendingStreamingTail_.emplace();
    pendingStreamingTail_->append(unseen);
    pendingStreamingTailEnd_ = *at + length;
    scheduleStreamingPublish();
}

void GoAgentSessionController::flushPendingStreamingTail() {
    streamingPublishTimer_.cancel();
    if (!pendingStreamingTail_ || !pendingStreamingTailEnd_) return;
    std::string tail = std::move(*pendingStreamingTail_);
    std::int64_t end = *pendingStreamingTailEnd_;
    // Both fields are emptied before the state is published, so the same tail cannot be added
    // twice.
    pendingStreamingTail_.reset();
    pendingStreamingTailEnd_.reset();
    if (tail.empty()) return;
    const GoAgentSessionState& current = state();
    std::string text;
    text.reserve(current.streamingMessage.size() + tail.size());
    text.append(current.streamingMessage).append(tail);
    copyState({.streamingMessage = std::move(text), .streamFoldOffset = end, .streamFoldValid = true,
               .isStreaming = true});
}

void GoAgentSessionController::scheduleStreamingPublish() {
    // A running timer is not restarted, so a steady flow of tokens cannot keep pushing the publish
    // back.
    if (streamingPublishTimer_.isActive()) return;
    // The timer is a member: it cannot fire after the controller is gone.
    streamingPublishTimer_.start(kStreamingPublishDelay, [this] {
        if (!isDisposed()) flushPendingStreamingTail();
    });
}

void GoAgentSessionController::discardPendingStreamingTail() {
    streamingPublishTimer_.cancel();
    pendingStreamingTail_.reset();
    pendingStreamingTailEnd_.reset();
}

void GoAgentSessionController::recoverStreamingFold() {
    // One fetch serves all the deltas that fail while it is running.
    if (foldRecoveryFuture_) return;
    engine::Future<void> fetch = fetchAndApplyState(true);
    foldRecoveryFuture_ = fetch;
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    fetch.onComplete([this, weak, fetch] {
        fetch.ignoreError();
        // Checked before any member is touched, as the callback may run after the controller is
        // destroyed.
        if (weak.expired()) return;
        // Clears the field only if it still holds this fetch; a chat clear may have dropped it and
        // a newer recovery taken its place.
        if (foldRecoveryFuture_ && foldRecoveryFuture_->state() == fetch.state()) foldRecoveryFuture_.reset();
    });
}

// Returns the prepared state for the caller to set. Without an offset the fold is invalid and the
// old number is kept.
GoAgentSessionState GoAgentSessionController::seatStreamFold(GoAgentSessionState next,
                                                             std::optional<std::int64_t> offset) {
    discardPendingStreamingTail();
    heldStreamClear_.reset();
    if (offset) next.streamFoldOffset = *offset;
    next.streamFoldValid = offset.has_value();
    return next;
}

// Keeps visible text from vanishing when a projection reports none before the durable transcript
// has caught up.
bool GoAgentSessionController::shouldHoldStreamClear(const StreamingProjection& projection) const {
    return durableChatActive_ && projection.text.empty() && !state().streamingMessage.empty();
}

void GoAgentSessionController::settleHeldStreamClear() {
    if (!heldStreamClear_) return;
    const HeldStreamClear& held = *heldStreamClear_;
    // Either condition is enough: the transcript has passed the revision noted with the hold, or
    // the turn is complete, no sync is running and the target event revision is reached.
    bool transcriptMovedOn = held.transcriptRevision < chatRevisions_.transcript;
    bool turnSettled =
        held.completed && !durableSyncFuture_ && chatRevisions_.event >= chatTargetEventRevision_;
    if (transcriptMovedOn || turnSettled) releaseHeldStreamClear();
}

void GoAgentSessionController::releaseHeldStreamClear() {
    if (!heldStreamClear_ || isDisposed()) return;
    // Copied out first, because seatStreamFold resets the hold.
    std::optional<std::int64_t> offset = heldStreamClear_->offset;
    GoAgentSessionState cleared = state().copyWith({.streamingMessage = std::string(), .isStreaming = false});
    setState(seatStreamFold(std::move(cleared), offset));
}

// Buffered text counts as folded, so a new delta is measured against the tail's end and not the
// last published offset.
std::int64_t GoAgentSessionController::effectiveStreamFoldOffset() const {
    return pendingStreamingTailEnd_ ? *pendingStreamingTailEnd_ : state().streamFoldOffset;
}

bool GoAgentSessionController::effectiveStreamFoldValid() const {
    return pendingStreamingTailEnd_.has_value() || state().streamFoldValid;
}

}  // namespace vondi
