#pragma once

// One agent chat session per session key: creates or reattaches the server
// session, follows its event stream and folds events, snapshots, diffs and the
// durable transcript into one GoAgentSessionState, replaced whole on every
// change. The class is defined over several files, one per concern; each
// concern keeps its own helpers inside its marked section below.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/notifiers.h"
#include "engine/state/providers.h"
#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/tool_part_index.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vondi {

class ChatDomainAdapter;
struct ChatSessionParams;
class GoAgentRestService;
class GoAgentSseService;
struct GoAgentEvent;
struct CompactionEventData;
struct PermissionRequestPayload;
struct PermissionResultPayload;
struct AgentTriggerMessage;
struct GoAgentCompactionResult;

// Streamed text a snapshot or diff carries: where it starts on the server's
// byte count (none when not given) and the text.
struct StreamingProjection {
    std::optional<std::int64_t> offset;
    std::string text;
};

// A clear of the streamed text held back until the transcript catches up.
struct HeldStreamClear {
    std::optional<std::int64_t> offset;
    std::int64_t transcriptRevision = 0;
    bool completed = false;
};

// What a message carries besides its text (sendMessage, buildOutgoingMessage).
struct OutgoingMessageOptions {
    std::vector<ChatAttachment> attachments;
    std::vector<std::string> imageUrls;
    std::optional<std::string> messageSubtype;
    std::optional<Json> metadata;
};

template <typename Tag>
struct GoAgentSessionControllerProbe;

class GoAgentSessionController : public engine::Notifier<GoAgentSessionState, std::string> {
public:
    GoAgentSessionController();
    ~GoAgentSessionController() override;

    // Every replacement of the state goes through here, so runtime-status
    // changes are logged (hides Notifier::setState on purpose).
    void setState(GoAgentSessionState next);
    // Replaces the state by a copy with the given values.
    void copyState(const GoAgentSessionStateChanges& changes);

    // ---- start, connection and polls (go_agent_session_controller.cpp) ----
public:
    static constexpr engine::Duration workerStatusPollPeriod = engine::seconds(3);
    static constexpr int workerStatusPollLimit = 5;
    static constexpr engine::Duration fingerprintPollPeriod = engine::seconds(20);
    static constexpr std::string_view byoRequiredPolicy = "byo_required";

    const std::string& sessionKey() const { return key(); }

    engine::Future<void> initSession();
    engine::Future<void> reconnect();
    engine::Future<void> reconnectStreamIfStale();
    void disconnect();
    engine::Future<std::shared_ptr<GoAgentRestService>> createRestService();
    engine::Future<std::shared_ptr<GoAgentSseService>> createSseService();

    // Whether a session of this assessment category is created without
    // waiting for a worker.
    static bool defersWorkerReadiness(const std::optional<std::string>& assessmentCategory);

protected:
    GoAgentSessionState build(const std::string& sessionKey) override;

private:
    template <typename Tag>
    friend struct GoAgentSessionControllerProbe;

    // Shared by every concern.
    std::shared_ptr<GoAgentRestService> restService_;
    std::shared_ptr<GoAgentSseService> sseService_;
    engine::Subscription eventSubscription_;
    engine::Subscription statusSubscription_;
    std::shared_ptr<GoAgentSseService> subscribedSseService_;
    std::unordered_set<std::string> answeredQuestionIds_;
    std::unordered_set<std::string> notifiedToolCallIds_;
    std::int64_t lastEventSequence_ = 0;
    bool typedSnapshotSeen_ = false;
    bool transcriptBootstrapped_ = false;
    bool snapshotRefreshInFlight_ = false;
    engine::Timer legacyBootstrapTimer_;
    std::uint64_t generation_ = 0;
    bool durableChatActive_ = false;
    std::optional<std::string> chatEventCursor_;
    ChatSyncRevisions chatRevisions_;
    std::int64_t chatTargetEventRevision_ = 0;
    std::uint64_t bootstrapGeneration_ = 0;
    std::optional<engine::Future<void>> durableSyncFuture_;
    std::optional<engine::Future<void>> foldRecoveryFuture_;
    engine::Timer streamingPublishTimer_;
    std::optional<std::string> pendingStreamingTail_;
    std::optional<std::int64_t> pendingStreamingTailEnd_;
    std::optional<HeldStreamClear> heldStreamClear_;
    // Monotonic clock time (engine::Clock::now).
    std::optional<engine::Duration> cancelSuppressedUntil_;
    engine::PeriodicTimer fingerprintTimer_;
    // A ChatFingerprint (Json).
    std::optional<Json> lastFingerprint_;
    engine::PeriodicTimer workerStatusTimer_;
    int workerStatusPollCount_ = 0;
    std::optional<engine::Completer<void>> sessionCreation_;
    std::optional<engine::Future<void>> connectInFlight_;
    bool manualDisconnect_ = false;
    std::shared_ptr<const ChatSessionParams> sessionParams_;
    std::string lastEventType_ = "none";
    std::vector<std::pair<std::string, int>> turnEventCounts_;
    std::optional<engine::Duration> turnStartedAt_;

    // The adapter registered for the key, looked up each time.
    std::shared_ptr<const ChatDomainAdapter> adapter() const;
    bool isDisposed() const { return !mounted(); }
    bool showsCompactionDetail() const;

    engine::Future<void> createServices();
    engine::Future<void> connectSse();
    engine::Future<void> performConnectSse();
    engine::Future<void> connectStream(const std::string& sessionId);
    engine::Future<void> recreateSession(std::uint64_t generation);
    engine::Future<void> reconnectSseIfNeeded();
    void subscribeToSseService();
    void syncConnectionStateFromTransport();
    void handleConnectionStatus(SseConnectionStatus status);
    GoAgentSessionPhase phaseForConnectionStatus(SseConnectionStatus status);
    GoAgentSessionPhase phaseForCurrentTransport(bool workerConnected);
    engine::Future<void> refreshWorkerStatus();
    void startWorkerStatusPoll();
    void stopWorkerStatusPoll();
    void startFingerprintPoll();
    void stopFingerprintPoll();
    engine::Future<void> pollFingerprint(bool force = false);
    void pollFingerprintOnceAfterIdle();
    SessionRuntimeStatus gateRuntimeStatus(SessionRuntimeStatus status);
    void logRuntimeStatusChange(SessionRuntimeStatus previous, const GoAgentSessionState& next);
    void cleanup();
    // True when the controller went away or the generation moved on.
    bool isStale(std::uint64_t generation) const { return isDisposed() || generation_ != generation; }
    // isStale, or the chat no longer shows the session sessionId.
    bool leftSession(std::uint64_t generation, const std::string& sessionId) const {
        return isStale(generation) || !state().session || state().session->sessionId != sessionId;
    }
    // The container reference adapters receive.
    const engine::Ref& containerRef() const { return ref(); }

    void watchSignedInUser();
    void scheduleAutomaticReconnect();

    // A later automatic reconnect with no "connected" event since waits the
    // stream client's backoff, so a server that closes every stream is not
    // asked again in a tight loop.
    bool automaticReconnectSinceConnected_ = false;
    bool connectedSinceLastLoss_ = false;
    int automaticReconnectBackoffs_ = 0;
    engine::Timer automaticReconnectTimer_;



    // ---- event dispatch, parts and tools (go_agent_session_dispatch.cpp) ----
private:
    void handleEvent(const GoAgentEvent& event);
    void handlePart(const std::optional<Part>& part, const DateTime& timestamp);
    void handleToolCall(const std::optional<ToolPartData>& toolCall);
    // Follows the state's tool timeline.
    ToolPartIndex toolPartIndex_;
    void handleToolResult(const SharedJson& result);
    void notifyToolCompleted(const std::string& name, const std::optional<std::string>& toolCallId,
                             const SharedJson& result);
    std::optional<std::string> extractToolContext(const std::string& toolName, const Json* arguments) const;
    void handleComplete(const std::optional<std::string>& finishReason);
    void handleStatusChanged(const std::optional<std::string>& newStatus, const std::optional<std::string>& subState);
    static std::optional<AgentStatus> agentStatusForSubState(const std::optional<std::string>& subState);
    static AgentStatus agentStatusForSessionStatus(SessionRuntimeStatus runtimeStatus, AgentStatus agentStatus);
    void handleCompaction(const GoAgentEvent& event);
    std::string formatCompactionMessage(const CompactionEventData& compaction) const;
    void upsertMcpServer(const std::optional<std::string>& serverId, const std::string& status, std::int64_t toolCount,
                         const std::optional<std::string>& error);
    void upsertLspServer(const std::optional<std::string>& serverId, const std::string& status);



    // ---- state snapshots, diffs and usage (go_agent_session_snapshots.cpp) ----
private:
    engine::Future<void> fetchAndApplyState(bool force = false, std::optional<BigInt> serverVersion = std::nullopt);
    void applyStateDiff(const Json& diff, const BigInt& version);
    void applyTranscriptSnapshot(const Json& data);
    void applyBoardSnapshot(const Json& data);
    void applySubagentsSnapshot(const Json& data);
    void applyRuntimeSnapshot(const Json& data);
    void noteTypedSnapshot(bool transcript = false);
    engine::Future<void> refreshAuthoritativeUsage();
    std::optional<BigInt> projectionVersion(const Json& snapshot) const;
    std::optional<StreamingProjection> readStreamingProjection(const Json& object) const;
    bool adoptAuthoritativeStream(std::optional<std::int64_t> offset) const;



    // ---- streaming fold (go_agent_session_fold.cpp) ----
private:
    void foldStreamingDelta(const std::string& delta, std::optional<std::int64_t> offset);
    void flushPendingStreamingTail();
    void scheduleStreamingPublish();
    void discardPendingStreamingTail();
    void recoverStreamingFold();
    GoAgentSessionState seatStreamFold(GoAgentSessionState state, std::optional<std::int64_t> offset);
    bool shouldHoldStreamClear(const StreamingProjection& projection) const;
    void settleHeldStreamClear();
    void releaseHeldStreamClear();
    std::int64_t effectiveStreamFoldOffset() const;
    bool effectiveStreamFoldValid() const;



    // ---- durable transcript sync (go_agent_session_sync.cpp) ----
private:
    engine::Future<bool> bootstrapDurableChat();
    engine::Future<void> requestDurableChatSync(std::string cursor);
    engine::Future<void> runDurableChatSync();
    static std::optional<std::int64_t> chatCursorRevision(std::string_view cursor);
    void scheduleLegacyBootstrapFallback();
    void applyLocalChatClear();

    static constexpr engine::Duration catchUpRetryStep = engine::milliseconds(400);
    static constexpr engine::Duration legacyBootstrapDelay = engine::seconds(1);
    // The state's session id, "" without a session.
    std::string currentSessionId() const;
    // Runs one catch-up, then forgets it (when it is still the running one)
    // and settles a held stream clear.
    engine::Future<void> finishDurableChatSync(std::uint64_t run);
    void announceTriggerRevision(std::int64_t revision);
    // Counts catch-up runs, so a finished run forgets only itself.
    std::uint64_t durableSyncRun_ = 0;



    // ---- session commands (go_agent_session_commands.cpp) ----
public:
    engine::Future<void> sendMessage(std::string content, OutgoingMessageOptions options = {});
    AgentTriggerMessage buildOutgoingMessage(std::string content, OutgoingMessageOptions options = {});
    engine::Future<void> cancelAgent();
    engine::Future<void> clearSession();
    engine::Future<GoAgentCompactionResult> compactSession();
    engine::Future<void> rewindSession(std::string fromMessageId);
    engine::Future<Json> executeSlashCommand(std::string input);
    engine::Future<Json> executeSessionCommand(std::optional<Json> args = std::nullopt);
    engine::Future<void> answerQuestion(std::string answer);
    engine::Future<void> resolvePermission(std::string optionLabel, std::string permissionId,
                                           std::optional<std::string> suggestedRule);
    engine::Future<void> toggleAutoAnswer();
    void addSystemMessage(const std::string& text, std::optional<Json> metadata = std::nullopt);
    void addSideAnswer(const std::string& question, const std::string& answer);
    void updateMessages(SharedList<ChatMessage> messages);
    const SharedList<ChatMessage>& currentMessages() const { return state().messages; }

private:
    void updateOutgoingMessage(const std::string& requestId, const std::string& deliveryState,
                               std::optional<std::string> admissionId = std::nullopt);
    void armCancelSuppression();
    // The chat notice of a failed send.
    static std::string sendFailureNotice(const std::string& failureText);



    // ---- questions, permissions and agent errors (go_agent_session_questions.cpp) ----
private:
    void handlePermissionRequest(const std::optional<PermissionRequestPayload>& payload);
    void handlePermissionResult(const std::optional<PermissionResultPayload>& payload);
    void handleQuestionAnswered(const GoAgentEvent& event);
    void handleQuestionTimeout(const GoAgentEvent& event);
    void handleError(const std::optional<std::string>& error);
    static PendingQuestion buildPermissionQuestion(const PermissionRequestPayload& payload);
    std::shared_ptr<const PendingQuestion> gatePendingQuestion(std::shared_ptr<const PendingQuestion> question);
    static bool turnErrorAlreadyDurable(const SharedList<ChatMessage>& messages, const std::string& text);



    // ---- subagents and background tasks (go_agent_session_subagents.cpp) ----
private:
    void handleBackgroundTaskEvent(const GoAgentEvent& event);
    void handleSubagentStatusChanged(const std::string& subagentSessionId, const std::optional<std::string>& newStatus,
                                     const DateTime& time);
    SharedSubagentStates mergeRosterRuntimeStates(const std::optional<std::vector<SubagentRosterEntry>>& roster,
                                                  const SharedSubagentStates& current) const;
    static SharedSubagentStates markSubagentRuntimeStatusesUnknown(const SharedSubagentStates& states);
};

// Kept alive: a session survives while no screen shows it.
extern const engine::NotifierFamily<GoAgentSessionController> goAgentSessionControllerProvider;

}  // namespace vondi
