/*
 * Reduces a session's state to one string that can be compared cheaply. An occupied session
 * returns early with a fixed text. Otherwise the newest messages and tool parts, the goal, plan,
 * to-dos and open question go into one JSON array, whose compact dump is hashed. Each value has a
 * fixed position and an absent one is written as null, so a missing goal cannot be confused with a
 * missing plan.
 */
#include "vondi_common/providers/chat/chat_suggestion_revision.h"

#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/sha256.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vondi {

namespace {

// Changes to entries older than these limits leave the digest as it is. With ten messages, indices
// 9 down to 4 count.
constexpr std::size_t kRevisionMessages = 6;
constexpr std::size_t kRevisionToolParts = 4;

// Only the id, the content and each attachment's uid and name count, so a message whose metadata
// alone changes, such as its delivery state, keeps the digest.
Json revisionMessage(const ChatMessage& message) {
    Json attachments;  // null: the message carries no attachment list
    if (message.attachments) {
        attachments = Json::array();
        for (const ChatAttachment& attachment : *message.attachments) {
            attachments.push_back(Json::array({attachment.uid, attachment.name}));
        }
    }
    return Json::array({message.id, message.content, attachments});
}

}  // namespace

std::string chatSuggestionRevision(const GoAgentSessionState& state) {
    const Json sessionId = state.session ? Json(state.session->sessionId) : Json();
    // Returning before anything is hashed keeps the value constant for the whole busy period,
    // however many messages or parts arrive meanwhile.
    if (state.runtimeStatus.isOccupied()) {
        return (state.session ? state.session->sessionId : std::string("null")) + ":running";
    }

    Json messages = Json::array();
    const std::vector<ChatMessage>& allMessages = *state.messages;
    for (std::size_t i = 0; i < std::min(kRevisionMessages, allMessages.size()); ++i) {
        // Newest first. The bound from std::min keeps the unsigned index from wrapping when the
        // list is shorter than the limit or empty.
        messages.push_back(revisionMessage(allMessages[allMessages.size() - 1 - i]));
    }
    Json parts = Json::array();
    const PartList& timeline = state.toolTimelineParts;
    for (std::size_t i = 0; i < std::min(kRevisionToolParts, timeline.size()); ++i) {
        parts.push_back(timeline[timeline.size() - 1 - i].toJson());
    }
    Json todos = Json::array();
    for (const GoAgentTodoItem& todo : *state.todos) todos.push_back(Json::array({todo.id, todo.content, todo.status}));

    const auto& goal = state.goal;
    const auto& plan = state.plan;
    Json revision = Json::array();
    revision.push_back(sessionId);
    revision.push_back(false);
    revision.push_back(std::move(messages));
    revision.push_back(std::move(parts));
    revision.push_back(goal ? Json(goal->objective) : Json());
    revision.push_back(goal ? Json(goal->status) : Json());
    revision.push_back(goal ? Json(goal->blocker) : Json());
    revision.push_back(goal ? Json(goal->pauseReason) : Json());
    revision.push_back(plan ? Json(plan->objective) : Json());
    revision.push_back(plan ? Json(plan->status) : Json());
    revision.push_back(plan ? Json(plan->completed) : Json());
    revision.push_back(plan ? Json(plan->total) : Json());
    revision.push_back(std::move(todos));
    revision.push_back(state.pendingQuestion ? Json(state.pendingQuestion->id) : Json());

    const std::string text = revision.dump();
    return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vondi
