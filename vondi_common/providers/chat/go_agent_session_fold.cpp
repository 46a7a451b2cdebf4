// The session controller's streaming fold.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace vondi {

// filled by chatdispatch

void GoAgentSessionController::foldStreamingDelta(const std::string&, std::optional<std::int64_t>) {}
void GoAgentSessionController::flushPendingStreamingTail() {}
void GoAgentSessionController::scheduleStreamingPublish() {}
void GoAgentSessionController::discardPendingStreamingTail() {
    streamingPublishTimer_.cancel();
    pendingStreamingTail_.reset();
    pendingStreamingTailEnd_.reset();
}
void GoAgentSessionController::recoverStreamingFold() {}
GoAgentSessionState GoAgentSessionController::seatStreamFold(GoAgentSessionState state, std::optional<std::int64_t>) {
    return state;
}
bool GoAgentSessionController::shouldHoldStreamClear(const StreamingProjection&) const { return false; }
void GoAgentSessionController::settleHeldStreamClear() {}
void GoAgentSessionController::releaseHeldStreamClear() {}
std::int64_t GoAgentSessionController::effectiveStreamFoldOffset() const { return state().streamFoldOffset; }
bool GoAgentSessionController::effectiveStreamFoldValid() const { return state().streamFoldValid; }

}  // namespace vondi
