// The session controller's session commands: sending with an outgoing copy,
// cancel with its suppression window, clear, compact, rewind, slash and
// session commands, answers, permission decisions, auto-answer and local notices.

#include "vondi_common/providers/chat/go_agent_session_commands.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_sync_rules.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/error_message_formatter.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/services/chat/text_units.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/uuid.h"


#include <exception>
#include <utility>

namespace vondi {

namespace {

// Counted from the latest call of armCancelSuppression, not from the first.
constexpr engine::Duration cancelSuppressionWindow = engine::seconds(5);

// Only a boolean true counts: a reply that is no object, lacks "success" or holds a string such as
// "true" is a failure.
bool replySucceeded(const Json& reply) {
    const Json* success = reply.is_object() ? reply.findMember("success") : nullptr;
    return success && success->is_boolean() && success->get<bool>();
}

// Gives nullopt for a missing or non-string message, so that callers can fall back to their own
// text with value_or.
std::optional<std::string> replyMessage(const Json& reply) {
    const Json* message = reply.is_object() ? reply.findMember("message") : nullptr;
    if (!message || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

}  // namespace

// Builds the request body without touching the session state. The caller moves the options in, so
// anything it still needs from them must be copied first.
AgentTriggerMessage GoAgentSessionController::buildOutgoingMessage(std::string content,
                                                                   OutgoingMessageOptions options) {
    std::vector<std::string> attachmentUids;
    // Inline images travel inside the message, not as stored files.
    for (const ChatAttachment& attachment : options.attachments) {
        if (!attachment.imageDataUrl) attachmentUids.push_back(attachment.uid);
    }
    // Metadata given by the caller wins; the adapter is asked only when there is none, and it sees
    // just the uids of stored attachments.
    std::optional<Json> metadata = std::move(options.metadata);
    if (!metadata) {
        if (const auto chatAdapter = adapter()) {
            metadata = chatAdapter->buildMessageMetadata(containerRef(), ChatMessageDraft{attachmentUids});
        }
    }
    // Anything but an object is replaced by an empty one, because the keys below can only be set
    // on an object.
    Json body = metadata && metadata->is_object() ? *metadata : Json::object();
    if (!attachmentUids.empty()) {
        Json uids = Json::array();
        for (const std::string& uid : attachmentUids) uids.push_back(uid);
        // Replaces a value the given metadata may already hold under this key. Without stored
        // attachments the key is left as it was.
        body["attachment_uids"] = std::move(uids);
    }
    if (options.messageSubtype && !options.messageSubtype->empty()) body["message_subtype"] = *options.messageSubtype;

    AgentTriggerMessage message;
    message.content = std::move(content);
    message.metadata = std::move(body);
    message.imageUrls = std::move(options.imageUrls);
    // An agent type chosen but not yet current takes precedence over the session's current one.
    message.agent = state().pendingAgentType ? std::string(state().pendingAgentType->wireValue())
                                             : state().currentAgentType;
    return message;
}

// Shows the outgoing copy first, then makes sure of the stream and a worker, sends, and waits for
// the transcript to catch up. A failure marks the copy, adds a notice, sets the error and still
// reaches the caller.
engine::Future<void> GoAgentSessionController::sendMessage(std::string content, OutgoingMessageOptions options) {
    // Keeps the controller alive while the coroutine is suspended, even if its last outside owner
    // lets go.
    auto self = shared_from_this();
    // Checked before the copy is added, so a send without a session leaves no trace in the message
    // list.
    if (!state().session || !restService_) throw StateError("Session not ready. Call initSession first.");
    const std::string sessionId = state().session->sessionId;
    const std::uint64_t generation = generation_;
    const auto rest = restService_;
    // These values are read here because options is moved from when the body is built.
    const bool hasAttachments = !options.attachments.empty();
    const std::size_t attachmentCount = options.attachments.size();
    const std::vector<ChatAttachment> attachments = options.attachments;
    const bool visible = !isAgentOnlyMessageSubtype(options.messageSubtype);
    AgentTriggerMessage body = buildOutgoingMessage(content, std::move(options));
    // One id ties everything together: the outgoing copy carries it in its metadata, the server
    // receives it with the message, and later delivery updates search for it.
    const std::string requestId = vondi::randomUuid();

    // An agent-only message gets no copy in the chat, and therefore no delivery updates either. A
    // failure notice is still shown for it.
    if (visible) {
        ChatMessage outgoing;
        outgoing.id = outgoingMessageId(requestId);
        outgoing.role = "user";
        outgoing.content = content;
        outgoing.timestamp = DateTime::now();
        // Both keys matter: updates find the copy by request_id and skip a message that has no
        // delivery_state.
        outgoing.metadata = makeSharedJson(Json::object({{"delivery_state", "sending"}, {"request_id", requestId}}));
        outgoing.attachments = makeSharedList(attachments);
        // The published list is shared, so it is copied and extended instead of being changed in
        // place.
        std::vector<ChatMessage> messages = *state().messages;
        messages.push_back(std::move(outgoing));
        updateMessages(makeSharedList(std::move(messages)));
    }

    // Each await can let the user switch or restart the session. This is asked again afterwards,
    // before the result is applied to what may be another chat.
    auto unchanged = [&] { return !isStale(generation) && currentSessionId() == sessionId; };
    std::exception_ptr failure;
    try {
        if (!state().isConnected && sseService_) {
            co_await reconnectSseIfNeeded();
            if (!unchanged()) throw StateError("Chat session changed before sending.");
            // The reconnect may return without a connection. The details are logged before the
            // throw because the exception itself carries none of them.
            if (!state().isConnected) {
                const GoAgentSessionState& now = state();
                logError("Send blocked: session event stream is not connected",
                         Json::object({{"sessionId", sessionId},
                                       {"phase", std::string(now.phase.name())},
                                       {"connectionStatus", std::string(now.connectionStatus.name())},
                                       {"transportConnected", sseService_ && sseService_->isConnected() ? "true" : "false"},
                                       {"workerConnected", now.workerConnected ? "true" : "false"}}));
                throw AgentTransportUnavailableException();
            }
        }
        // The known worker status may be out of date, so it is refreshed once before the send is
        // refused.
        if (!state().workerConnected) {
            co_await refreshWorkerStatus();
            if (!unchanged()) throw StateError("Chat session changed before sending.");
            if (!state().workerConnected) throw StateError("Session connected, but no worker is available yet.");
        }
        // Only the length goes into the log, counted in UTF-16 units, not the text.
        Json properties = Json::object({{"contentLength", std::to_string(chat_text::utf16Length(content))}});
        if (hasAttachments) properties["attachmentCount"] = std::to_string(attachmentCount);
        logInfo("Sending message to agent", properties);
        // A new send ends the window of an earlier cancel at once, so it cannot reach into this
        // turn.
        cancelSuppressedUntil_.reset();
        copyState({.clearError = true});
        startFingerprintPoll();

        // Empty image lists and empty metadata are passed as nullopt, not as empty values.
        std::optional<std::vector<std::string>> imageUrls;
        if (!body.imageUrls.empty()) imageUrls = body.imageUrls;
        std::optional<Json> metadata;
        if (body.metadata.is_object() && !body.metadata.empty()) metadata = body.metadata;
        const SendMessageResult result =
            co_await rest->sendMessage(sessionId, body.content, body.agent, imageUrls, metadata, requestId);
        // The message has been sent either way; if the session changed meanwhile, only the local
        // follow-up is dropped.
        if (unchanged()) {
            if (visible) updateOutgoingMessage(requestId, "accepted", result.admissionId);
            if (durableChatActive_) {
                // The send completes once the transcript holds what it admitted.
                if (result.eventCursor && !result.eventCursor->empty()) {
                    // With a cursor it is enough to catch up to that point; without one the whole
                    // transcript is fetched.
                    co_await requestDurableChatSync(*result.eventCursor);
                } else {
                    co_await bootstrapDurableChat();
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;

    const std::string text = errorText(failure);
    logError("Failed to send message", Json::object({{"error", text}}));
    // The state now belongs to a newer generation, so it is left alone and only the caller learns
    // of the failure.
    if (isStale(generation)) std::rethrow_exception(failure);
    if (visible) updateOutgoingMessage(requestId, "failed");
    addSystemMessage(sendFailureNotice(text));
    copyState({.error = text});
    std::rethrow_exception(failure);
}

// A missing admission id becomes an empty string, which leaves "admission_id" out. If no copy
// matches, the messages are published unchanged.
void GoAgentSessionController::updateOutgoingMessage(const std::string& requestId, const std::string& deliveryState,
                                                     std::optional<std::string> admissionId) {
    updateMessages(makeSharedList(
        withOutgoingDeliveryState(*state().messages, requestId, deliveryState, admissionId.value_or(std::string()))));
}

void GoAgentSessionController::armCancelSuppression() {
    // The deadline is set on the monotonic clock, so a change of the system time neither shortens
    // nor extends it. Another call replaces the deadline.
    cancelSuppressedUntil_ = engine::Clock::current().monotonicNow() + cancelSuppressionWindow;
}

// Never throws for a failed request: the failure ends up in the log and in the state's error.
engine::Future<void> GoAgentSessionController::cancelAgent() {
    auto self = shared_from_this();
    if (!state().session || !restService_) {
        logWarning("No session to cancel");
        co_return;
    }
    // Checked before the window is armed, so a cancel on an idle session suppresses nothing.
    if (!state().runtimeStatus.isOccupied()) {
        logInfo("Agent is not processing, nothing to cancel");
        co_return;
    }
    const std::string sessionId = currentSessionId();
    const auto rest = restService_;
    logInfo("Cancelling agent operation", Json::object({{"sessionId", sessionId}}));
    // Armed before the request, so the window already holds while the server is working on the
    // cancel.
    armCancelSuppression();
    // Shown idle at once, before the server answers.
    copyState({.runtimeStatus = SessionRuntimeStatus::idle,
               .streamingMessage = std::string(),
               .streamFoldValid = false,
               .isStreaming = false,
               .streamingParts = makePersistentVector<Part>({}),
               .agentStatus = AgentStatus::idle,
               .clearCurrentReasoning = true,
               .clearCurrentTool = true,
               .clearCurrentToolContext = true});
    std::exception_ptr failure;
    try {
        co_await rest->cancelOperation(sessionId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been disposed during the request, after which the state must not be
    // written.
    if (isDisposed()) co_return;
    if (!failure) {
        // The question stays open until the server confirms, so a failed cancel leaves it to be
        // answered.
        copyState({.clearPendingQuestion = true});
        // Starts the window again from the reply. If the cancel began at second 0 and the reply
        // came at second 2, it ends at 7 and not at 5.
        armCancelSuppression();
        logInfo("Agent operation cancelled");
        co_return;
    }
    // The cancel did not go through, so the window is dropped instead of running out by itself.
    cancelSuppressedUntil_.reset();
    const std::string text = errorText(failure);
    logError("Failed to cancel agent", Json::object({{"error", text}}));
    copyState({.error = "Failed to cancel: " + text});
}

// The local chat is emptied only after the server reports success, so a refused or failed clear
// keeps the messages on screen.
engine::Future<void> GoAgentSessionController::clearSession() {
    auto self = shared_from_this();
    if (!state().session || !restService_) co_return;
    const std::string sessionId = currentSessionId();
    const std::uint64_t generation = generation_;
    const auto rest = restService_;
    auto unchanged = [&] { return !isStale(generation) && currentSessionId() == sessionId; };
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await rest->executeCommand(sessionId, "clear");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = errorText(failure);
        logError("Failed to clear session", Json::object({{"error", text}}));
        // After a switch the error would appear in the wrong chat, so it is then only logged.
        if (unchanged()) copyState({.error = "Failed to clear chat: " + text});
        co_return;
    }
    if (!unchanged()) co_return;
    if (replySucceeded(reply)) {
        applyLocalChatClear();
    } else {
        // The server answered but refused; its own message is preferred to the general text.
        copyState({.error = replyMessage(reply).value_or("Failed to clear chat")});
    }
}

// Reports the outcome as a value instead of throwing. In the result, true means that the command
// succeeded, which includes having nothing to compact.
engine::Future<GoAgentCompactionResult> GoAgentSessionController::compactSession() {
    auto self = shared_from_this();
    if (!state().session || !restService_) co_return GoAgentCompactionResult{false, "No active chat session to compact."};
    const std::string sessionId = currentSessionId();
    const auto rest = restService_;
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await rest->executeCommand(sessionId, "compact");
    } catch (...) {
        failure = std::current_exception();
    }
    if (isDisposed()) co_return GoAgentCompactionResult{};
    if (failure) {
        const std::string text = errorText(failure);
        logError("Failed to compact session", Json::object({{"error", text}}));
        // A lost reply does not tell whether the server compacted, so the state is fetched again
        // to find out. This happens outside the handler because C++ does not allow co_await inside
        // a catch block.
        co_await fetchAndApplyState(true);
        const std::string message = "Compaction response unavailable: " + text;
        // Asked again because the fetch above was another suspension.
        if (!isDisposed()) copyState({.error = message});
        co_return GoAgentCompactionResult{false, message};
    }
    const std::optional<std::string> given = replyMessage(reply);
    if (!replySucceeded(reply)) {
        const std::string message = given.value_or("Compaction failed");
        copyState({.error = message});
        co_return GoAgentCompactionResult{false, message};
    }
    // replySucceeded returned true, so the reply is known to be an object and can be searched
    // directly.
    const Json* data = reply.findMember("data");
    const Json* compacted = data && data->is_object() ? data->findMember("compacted") : nullptr;
    // A missing or non-boolean "compacted" counts as nothing compacted, and the message is then
    // shown as a notice.
    const bool didCompact = compacted && compacted->is_boolean() && compacted->get<bool>();
    co_await fetchAndApplyState(true);
    const std::string message = given.value_or("Nothing to compact.");
    // A real compaction announces itself through the stream and the state.
    if (!didCompact && !isDisposed()) addSystemMessage(message);
    co_return GoAgentCompactionResult{true, message};
}

// A success is only logged here and the message list is not edited. A failure is recorded and
// passed on to the caller.
engine::Future<void> GoAgentSessionController::rewindSession(std::string fromMessageId) {
    auto self = shared_from_this();
    if (!state().session || !restService_) throw StateError("No active chat session.");
    const std::string sessionId = currentSessionId();
    const auto rest = restService_;
    std::exception_ptr failure;
    try {
        co_await rest->rewindSession(sessionId, fromMessageId);
        logInfo("Session rewound", Json::object({{"sessionId", sessionId}, {"messageId", fromMessageId}}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string text = errorText(failure);
    // Comes before the state and the current session id are used again, since neither should be
    // touched after disposal.
    if (isDisposed()) std::rethrow_exception(failure);
    logError("Failed to rewind session",
             Json::object({{"sessionId", currentSessionId()}, {"messageId", fromMessageId}, {"error", text}}));
    copyState({.error = "Failed to rewind: " + text});
    std::rethrow_exception(failure);
}

// The reply goes back to the caller even if the session was restarted meanwhile, but then it no
// longer affects the state.
engine::Future<Json> GoAgentSessionController::executeSlashCommand(std::string input) {
    auto self = shared_from_this();
    if (!state().session || !restService_) throw StateError("No active chat session.");
    const std::uint64_t generation = generation_;
    Json reply = co_await restService_->executeSlashCommand(currentSessionId(), input);
    if (!isStale(generation)) {
        // The local clear needs both a successful reply and a clearing command, and it runs before
        // the fetch so that the server's state is applied to the emptied chat.
        if (replySucceeded(reply) && isChatClearingCommand(input)) applyLocalChatClear();
        co_await fetchAndApplyState(true);
    }
    co_return reply;
}

// The command name is fixed to "reasoning" and the arguments pass through as given. An exception
// from the request goes straight to the caller, before any fetch.
engine::Future<Json> GoAgentSessionController::executeSessionCommand(std::optional<Json> args) {
    auto self = shared_from_this();
    if (!state().session || !restService_) throw StateError("No active chat session.");
    Json reply = co_await restService_->executeCommand(currentSessionId(), "reasoning", std::move(args));
    if (!isDisposed()) co_await fetchAndApplyState(true);
    co_return reply;
}

engine::Future<void> GoAgentSessionController::answerQuestion(std::string answer) {
    auto self = shared_from_this();
    const GoAgentSessionState& current = state();
    if (!current.session || !current.isConnected || !current.pendingQuestion || !restService_) {
        throw StateError("No pending question to answer.");
    }
    // Copied now because current refers to the live state, and the copyState below removes the
    // question from it.
    const std::string questionId = current.pendingQuestion->id;
    const std::string sessionId = current.session->sessionId;
    const auto rest = restService_;
    // Recorded before the request is sent, so code that runs while it is in flight already finds
    // the id.
    answeredQuestionIds_.insert(questionId);
    // The answer itself stays out of the log: it is the user's text and the log is relayed.
    logInfo("Answering agent question",
            Json::object({{"questionId", questionId},
                          {"answerLength", std::to_string(chat_text::utf16Length(answer))}}));
    // The question disappears at once and the agent shows as sending, without waiting for the
    // server.
    copyState({.agentStatus = AgentStatus::sending, .clearPendingQuestion = true});
    startFingerprintPoll();
    std::exception_ptr failure;
    try {
        co_await rest->answerQuestion(sessionId, std::move(answer));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string text = errorText(failure);
    logError("Failed to answer question", Json::object({{"error", text}}));
    // The error is stored only while the controller lives, but the exception reaches the caller in
    // both cases.
    if (!isDisposed()) copyState({.error = text});
    std::rethrow_exception(failure);
}

engine::Future<void> GoAgentSessionController::resolvePermission(std::string optionLabel, std::string permissionId,
                                                                 std::optional<std::string> suggestedRule) {
    auto self = shared_from_this();
    if (!state().session || !state().isConnected || !restService_) {
        throw StateError("Session not ready to resolve permission.");
    }
    // "Always allow" becomes "allow_always" and keeps the suggested rule; "Approve" becomes
    // "approve" and drops it, as does any label that ends in "deny".
    const std::string decision = permissionDecisionForLabel(optionLabel);
    logInfo("Resolving permission", Json::object({{"permissionId", permissionId}, {"decision", decision}}));
    copyState({.clearPendingQuestion = true});
    // A rule only ever goes with an "always allow".
    std::optional<std::string> rule = decision == "allow_always" ? std::move(suggestedRule) : std::nullopt;
    // The handler only logs and does not write state, so it needs no disposal check before passing
    // the exception on.
    try {
        co_await restService_->resolvePermission(currentSessionId(), decision, permissionId, std::move(rule));
    } catch (const std::exception& error) {
        logError("Failed to resolve permission", Json::object({{"error", std::string(error.what())}}));
        throw;
    }
}

// Flips the switch on screen first and takes it back if the server does not accept it. The caller
// gets no exception.
engine::Future<void> GoAgentSessionController::toggleAutoAnswer() {
    auto self = shared_from_this();
    if (!state().session || !restService_) co_return;
    const bool enabled = !state().autoAnswer;
    copyState({.autoAnswer = enabled});
    std::exception_ptr failure;
    try {
        co_await restService_->setAutoAnswer(currentSessionId(), enabled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || isDisposed()) co_return;
    // Restores the value from before the toggle, worked out from the local flag and not from the
    // state, which may have changed during the request.
    copyState({.autoAnswer = !enabled});
    logError("Failed to set auto-answer: " + errorText(failure));
}

// Adds a notice to the local list only; nothing is sent to the server. Without metadata the field
// stays unset.
void GoAgentSessionController::addSystemMessage(const std::string& text, std::optional<Json> metadata) {
    ChatMessage notice;
    notice.id = generateMessageId();
    notice.role = "system";
    notice.content = text;
    notice.timestamp = DateTime::now();
    if (metadata) notice.metadata = makeSharedJson(std::move(*metadata));
    // Works on a copy, as the current list may still be held by watchers.
    std::vector<ChatMessage> messages = *currentMessages();
    messages.push_back(std::move(notice));
    updateMessages(makeSharedList(std::move(messages)));
}

// The answer becomes the content of an assistant message, and the question travels in its
// metadata, so the two stay together in one entry.
void GoAgentSessionController::addSideAnswer(const std::string& question, const std::string& answer) {
    ChatMessage side;
    side.id = generateMessageId();
    side.role = "assistant";
    side.content = answer;
    side.timestamp = DateTime::now();
    side.metadata = makeSharedJson(Json::object({{"btw", true}, {"question", question}}));
    std::vector<ChatMessage> messages = *currentMessages();
    messages.push_back(std::move(side));
    updateMessages(makeSharedList(std::move(messages)));
}

// Only the messages field is set in the changes. The methods here publish their new lists through
// this one place.
void GoAgentSessionController::updateMessages(SharedList<ChatMessage> messages) {
    GoAgentSessionStateChanges changes;
    changes.messages = std::move(messages);
    copyState(changes);
}

// Turns the raw failure text into what the chat shows, while the log and the state's error keep
// the raw text.
std::string GoAgentSessionController::sendFailureNotice(const std::string& failureText) {
    return ErrorMessageFormatter::format(failureText);
}

}  // namespace vondi
