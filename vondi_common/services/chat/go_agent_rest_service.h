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
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/agent_slash_command_spec.h"
#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/go_agent_board_task.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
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

class GoAgentRestService {
public:
    explicit GoAgentRestService(std::shared_ptr<HttpClientWrapper> http);

    // 16 secure random bytes in unpadded URL-safe base64: 22 characters.
    static std::string newRequestId();

    engine::Future<SendMessageResult> sendMessage(std::string sessionId, std::string content,
                                                  std::optional<std::string> agent = std::nullopt,
                                                  std::optional<std::vector<std::string>> imageUrls = std::nullopt,
                                                  std::optional<Json> metadata = std::nullopt,
                                                  std::optional<std::string> requestId = std::nullopt);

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

    engine::Future<std::vector<GoAgentBoardTask>> getBoardTasks(std::string sessionId);
    engine::Future<std::vector<AgentSlashCommandSpec>> listSlashCommands();

    // The completion text, or "" on any failure (status, abort, time-out,
    // transport, decoding). Never retried, never reported.
    engine::Future<std::string> getCompletion(std::string sessionId, AbortTrigger abort, std::string context,
                                              std::string prefix, std::string suffix);
    // Never fails and logs nothing.
    engine::Future<void> reportCompletionOutcome(std::string sessionId, CompletionOutcomeReport report);

    // Durable chat sync: no call log and no report; failures reach the caller
    // as they are. A 410 from the change feed is ChatSyncResetRequiredException.
    engine::Future<ChatSyncChangePage> getChatSyncChanges(std::string sessionId, std::string cursor);

    std::string getStreamUrl(const std::string& sessionId, const std::optional<std::string>& parentSessionId = std::nullopt,
                             bool readonly = false) const;
    std::string getAssessmentStreamUrl(const std::string& assessmentUid) const;
    std::string getChatSyncStreamUrl(const std::string& sessionId) const;

    const std::shared_ptr<HttpClientWrapper>& http() const { return http_; }

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
