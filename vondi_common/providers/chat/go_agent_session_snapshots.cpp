// The session controller's snapshots.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace vondi {

// filled by chatdispatch

engine::Future<void> GoAgentSessionController::fetchAndApplyState(bool, std::optional<BigInt>) {
    return engine::makeReadyFuture();
}
void GoAgentSessionController::applyStateDiff(const Json&, const BigInt&) {}
void GoAgentSessionController::applyTranscriptSnapshot(const Json&) {}
void GoAgentSessionController::applyBoardSnapshot(const Json&) {}
void GoAgentSessionController::applySubagentsSnapshot(const Json&) {}
void GoAgentSessionController::applyRuntimeSnapshot(const Json&) {}
void GoAgentSessionController::noteTypedSnapshot(bool) {}
engine::Future<void> GoAgentSessionController::refreshAuthoritativeUsage() { return engine::makeReadyFuture(); }
std::optional<BigInt> GoAgentSessionController::projectionVersion(const Json&) const { return std::nullopt; }
std::optional<StreamingProjection> GoAgentSessionController::readStreamingProjection(const Json&) const {
    return std::nullopt;
}
bool GoAgentSessionController::adoptAuthoritativeStream(std::optional<std::int64_t>) const { return true; }

}  // namespace vondi
