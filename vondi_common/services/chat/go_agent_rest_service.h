#pragma once

// The client of the agent service's REST interface under "/go-api/agent":
// sessions, messages, history, state, commands, answers, permissions,
// completion, board tasks, durable chat sync, slash commands and triggers,
// and the addresses of the agent event streams.
//
// Every call but the completion pair logs the call and reports a failure to
// CentralizedErrorHandler before throwing it on unchanged; the chat-sync
// calls do neither. Ids become single encoded path segments.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/agent_session.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/agent_slash_command_entry.h"
#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/go_agent_board_task.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

// The change feed refused the cursor: the client must bootstrap again.
class ChatSyncResetRequiredException : public std::runtime_error {
public:
    explicit ChatSyncResetRequiredException(const std::string& reason)
        : std::runtime_error("Chat sync reset required: " + reason), reason_(reason) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// What became of one inline completion, as the telemetry call reports it.
struct CompletionOutcomeReport {
    std::string outcome;
    std::optional<std::string> reason{};
    std::int64_t prefixLength = 0;
    std::int64_t suffixLength = 0;
    std::int64_t completionLength = 0;
    std::int64_t acceptedLength = 0;
    std::int64_t latencyMs = 0;
    bool fromCache = false;
    // Names to numbers (InlineCompletionFeatures::toJson); left out when empty.
    Json features = Json::object();
};

// The optional parts of a new session.
struct CreateSessionOptions {
    std::optional<std::string> assessmentUid{};
    std::optional<std::string> assessmentCategory{};
    std::optional<std::string> recordFileUid{};
    std::optional<std::string> reportUid{};
    std::optional<std::string> templateUid{};
    std::optional<FilesScope> filesScope{};
    bool skipWorkerReady = false;
};

class GoAgentRestService {
public:
    // Shared state reads kept at most.
    static constexpr std::size_t stateReadCapacity = 128;

    explicit GoAgentRestService(std::shared_ptr<HttpClientWrapper> http);

    // 16 secure random bytes in unpadded URL-safe base64: 22 characters.
    static std::string newRequestId();

    engine::Future<AgentSession> createSession(AgentType agentType, std::optional<std::string> eventUid = std::nullopt,
                                              CreateSessionOptions options = {});
    engine::Future<AgentSession> getSession(std::string sessionId);

    // The metadata goes out with "timezone" set to the device's zone,
    // replacing the caller's. The request id is drawn once when not given, so
    // every attempt carries the same one.
    engine::Future<SendMessageResult> sendMessage(std::string sessionId, std::string content,
                                                  std::optional<std::string> agent = std::nullopt,
                                                  std::optional<std::vector<std::string>> imageUrls = std::nullopt,
                                                  std::optional<Json> metadata = std::nullopt,
                                                  std::optional<std::string> requestId = std::nullopt);

    engine::Future<std::vector<AgentMessage>> getMessages(std::string sessionId);
    engine::Future<AgentMessageHistoryPage> getMessageHistoryPage(std::string sessionId,
                                                                  std::optional<std::string> anchorMessageId,
                                                                  std::optional<std::int64_t> page,
                                                                  std::int64_t pageSize,
                                                                  AgentMessageHistoryRole role);
    engine::Future<SessionStateBuffer> getState(std::string sessionId,
                                                std::optional<std::string> parentSessionId = std::nullopt,
                                                bool readonly = false);
    // A read-only getState shared by key: a pending or finished read (a
    // failed one too) is handed out again until it is evicted, the oldest
    // key first once 128 are held.
    engine::Future<SessionStateBuffer> getStateOnce(const std::string& key, const std::string& sessionId,
                                                    const std::optional<std::string>& parentSessionId);
    std::size_t stateReadCount() const { return stateReads_.size(); }

    // The reply object. Time-out and attempts follow the command name.
    engine::Future<Json> executeCommand(std::string sessionId, std::string command,
                                        std::optional<Json> args = std::nullopt, bool silent = false);
    engine::Future<void> cancelOperation(std::string sessionId);
    engine::Future<Json> executeSlashCommand(std::string sessionId, std::string input);
    engine::Future<void> answerQuestion(std::string sessionId, std::string answer);
    engine::Future<void> resolvePermission(std::string sessionId, std::string decision, std::string permissionId,
                                           std::optional<std::string> rule = std::nullopt);
    engine::Future<void> rewindSession(std::string sessionId, std::string fromMessageId);
    engine::Future<void> setAutoAnswer(std::string sessionId, bool enabled);

    engine::Future<std::vector<PeerSession>> listSessionsByAssessment(std::string assessmentUid);
    engine::Future<std::vector<GoAgentBoardTask>> getBoardTasks(std::string sessionId);
    engine::Future<std::vector<AgentSlashCommandEntry>> listSlashCommands();

    // The completion text, or "" on any failure (status, abort, time-out,
    // transport, decoding). Never retried, never reported.
    engine::Future<std::string> getCompletion(std::string sessionId, AbortTrigger abort, std::string context,
                                              std::string prefix, std::string suffix);
    // Never fails and logs nothing.
    engine::Future<void> reportCompletionOutcome(std::string sessionId, CompletionOutcomeReport report);

    // Durable chat sync: no call log and no report; failures reach the caller
    // as they are. A 410 from the change feed is ChatSyncResetRequiredException.
    engine::Future<ChatSyncBootstrap> getChatSyncBootstrap(std::string sessionId, bool includeCompaction);
    engine::Future<ChatSyncChangePage> getChatSyncChanges(std::string sessionId, std::string cursor);

    // Every page of the session's triggers, at most 100 pages of 200.
    engine::Future<std::vector<AgentSessionTrigger>> listTriggers(std::string sessionId);
    // A fresh request id per call, the same on every attempt.
    engine::Future<AgentSessionTrigger> createTrigger(std::string sessionId, AgentTriggerCreateRequest request);
    engine::Future<AgentSessionTrigger> updateTrigger(std::string sessionId, std::string triggerId,
                                                      AgentTriggerUpdateRequest request);
    engine::Future<void> deleteTrigger(std::string sessionId, std::string triggerId);

    std::string getStreamUrl(const std::string& sessionId, const std::optional<std::string>& parentSessionId = std::nullopt,
                             bool readonly = false) const;
    std::string getAssessmentStreamUrl(const std::string& assessmentUid) const;
    std::string getChatSyncStreamUrl(const std::string& sessionId) const;

    const std::shared_ptr<HttpClientWrapper>& http() const { return http_; }

private:
    std::shared_ptr<HttpClientWrapper> http_;
    // Insertion order: the front is evicted first.
    std::deque<std::pair<std::string, engine::Future<SessionStateBuffer>>> stateReads_;
};

}  // namespace vondi
