// The session controller's questions, permissions and agent errors: permission
// requests turned into questions, answered and timed-out questions, the gate
// that hides questions right after a cancel, and the agent's turn errors.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/services/chat/error_message_formatter.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/markdown_code.h"
#include "vondi_common/utils/text.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

namespace {

// A value of a permission request's data: none when absent or null. A value
// of another type than text is shown as its JSON, so nothing the agent sent
// is left out of what the user approves.
std::optional<std::string> permissionDataText(const Json& data, std::string_view key) {
    const Json* value = presentMember(data, key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

std::optional<std::string> nonEmptyText(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace

void GoAgentSessionController::handlePermissionRequest(const std::optional<PermissionRequestPayload>& payload) {
    if (!payload) {
        logWarning("permission_request event missing payload");
        return;
    }
    // No cancel gate here: the agent cannot go on without a decision.
    copyState({.pendingQuestion = std::make_shared<const PendingQuestion>(buildPermissionQuestion(*payload))});
    logInfo("Permission request received", Json::object({{"permissionId", payload->id}, {"kind", payload->kind}}));
}

PendingQuestion GoAgentSessionController::buildPermissionQuestion(const PermissionRequestPayload& payload) {
    static const Json kNoData = Json::object();
    const Json& data = payload.data ? *payload.data : kNoData;
    auto text = [&](std::string_view key) { return permissionDataText(data, key); };

    // Values go inside code spans and fences longer than any backtick run
    // they hold, so a value cannot end the span and show the rest as markup.
    PendingQuestion question;
    if (payload.kind == "bash") {
        question.question = "Run shell command?";
        std::string context = "**Command:** " + markdownCodeSpan(text("command").value_or(""));
        std::string cwd = text("cwd").value_or("");
        if (!cwd.empty()) context += "\n**Directory:** " + markdownCodeSpan(cwd);
        question.context = std::move(context);
    } else if (payload.kind == "file_write" || payload.kind == "file_edit") {
        std::optional<std::string> path = text("path");
        if (!path) path = text("file_path");
        const bool edit = payload.kind == "file_edit";
        question.question =
            std::string(edit ? "Edit file at " : "Write file at ") + markdownCodeSpan(path.value_or("")) + "?";
        std::optional<std::string> preview = text("preview");
        if (edit) {
            std::string diff = text("diff").value_or("");
            question.context = !diff.empty() ? std::optional(markdownCodeBlock(diff, "diff")) : nonEmptyText(preview);
        } else {
            question.context = nonEmptyText(preview ? preview : text("content"));
        }
    } else if (payload.kind == "web_fetch") {
        question.question = "Fetch URL: " + markdownCodeSpan(text("url").value_or("")) + "?";
    } else {
        question.question = "Allow " + payload.kind + " operation?";
    }
    question.id = payload.id;
    question.options = std::vector<std::string>{"Approve", "Deny"};
    if (!payload.suggestedRule.empty()) question.options->push_back("Always allow");
    question.multiSelect = false;
    question.header = "Permission request";
    question.source = PendingQuestionSource::permission;
    question.permission = PermissionMeta{payload.id, payload.suggestedRule};
    return question;
}

void GoAgentSessionController::handlePermissionResult(const std::optional<PermissionResultPayload>& payload) {
    if (!payload) return;
    const std::shared_ptr<const PendingQuestion>& pending = state().pendingQuestion;
    if (!pending || pending->source != PendingQuestionSource::permission || !pending->permission ||
        pending->permission->permissionId != payload->id) {
        return;
    }
    copyState({.clearPendingQuestion = true});
}

void GoAgentSessionController::handleQuestionAnswered(const GoAgentEvent& event) {
    const std::string id = event.question ? event.question->id : std::string();
    if (!id.empty()) answeredQuestionIds_.insert(id);
    handleQuestionTimeout(event);
}

void GoAgentSessionController::handleQuestionTimeout(const GoAgentEvent& event) {
    const std::shared_ptr<const PendingQuestion>& pending = state().pendingQuestion;
    if (!pending) return;
    const std::string id = event.question ? event.question->id : std::string();
    // An event without an id ends whatever question is open.
    if (!id.empty() && id != pending->id) return;
    copyState({.clearPendingQuestion = true});
}

std::shared_ptr<const PendingQuestion> GoAgentSessionController::gatePendingQuestion(
    std::shared_ptr<const PendingQuestion> question) {
    if (!question || !cancelSuppressedUntil_) return question;
    // The deadline itself is outside the window; the runtime gate clears it.
    if (engine::Clock::current().monotonicNow() < *cancelSuppressedUntil_) return nullptr;
    return question;
}

void GoAgentSessionController::handleError(const std::optional<std::string>& error) {
    // The server's text may quote anything the turn held: an excerpt, redacted.
    logError("Agent error", Json::object({{"error", error ? logExcerpt(*error) : std::string("unknown")}}));
    const bool overload = isAgentOverloadError(error);

    // Text still waiting for its publish, or a clear waiting on the
    // transcript, would otherwise bring back the stream the error ends.
    discardPendingStreamingTail();
    heldStreamClear_.reset();

    GoAgentSessionStateChanges changes;
    changes.error = error;
    if (overload) changes.runtimeStatus = SessionRuntimeStatus::waiting;
    changes.agentStatus = overload ? AgentStatus::retrying : AgentStatus::idle;
    changes.isStreaming = false;
    changes.streamingMessage = std::string();
    changes.streamFoldValid = false;
    changes.streamingParts = makePersistentVector<Part>({});
    changes.toolTimelineParts = makePersistentVector<Part>({});
    changes.clearCurrentReasoning = true;
    copyState(changes);

    const std::string text = formatAgentErrorForChat(error);
    if (turnErrorAlreadyDurable(state().messages, text)) return;
    addSystemMessage(text, Json::object({{"turn_error", true}, {"turn_error_local", true}}));
}

bool GoAgentSessionController::turnErrorAlreadyDurable(const SharedList<ChatMessage>& messages,
                                                       const std::string& text) {
    if (!messages) return false;
    const std::string_view wanted = trimWhitespace(text);
    for (auto it = messages->rbegin(); it != messages->rend(); ++it) {
        const ChatMessage& message = *it;
        if (message.deliveryState()) return false;
        // The server's own turn error decides even when it has the system
        // role, which would otherwise count as a local notice.
        const bool serverTurnError = message.isTurnError() && !isTrueFlag(message.metadata, "turn_error_local");
        if (!serverTurnError && isLocalOnlyMessage(message)) continue;
        return message.isTurnError() && trimWhitespace(message.content) == wanted;
    }
    return false;
}

}  // namespace vondi
