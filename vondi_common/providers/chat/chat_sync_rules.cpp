/*
 * Holds the sync and command decisions as free functions without state: each one works from its
 * arguments and returns a value, a verdict or a new list. The change page check builds on the
 * cursor parser, since a page is accepted only if its next cursor parses and agrees with the
 * revisions it brings. Whenever a page leaves doubt, the answer is a bootstrap, which brings the
 * whole transcript.
 */
#include "vondi_common/providers/chat/chat_sync_rules.h"

#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace vondi {

std::optional<std::int64_t> chatCursorRevision(std::string_view cursor) {
    const std::string_view text = trimWhitespace(cursor);
    constexpr std::string_view prefix = "v2:";
    // substr clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    // parseWholeNumber would also take white space after the prefix.
    if (digits.empty() || digits != trimWhitespace(digits)) return std::nullopt;
    // "v2:17" gives 17, while "17" and "v2: 17" have been turned away above.
    return parseWholeNumber(digits);
}

ClientMessage clientMessageFromTranscript(const AgentMessage& message) {
    ClientMessage out;
    out.id = message.id;
    out.admissionId = message.admissionId;
    out.requestId = message.requestId;
    out.role = message.role;
    out.content = message.content;
    out.sequence = message.sequence;
    out.timelineOrder = message.timelineOrder;
    out.createdAt = message.createdAt;
    out.parts = message.parts;
    out.attachments = message.attachments;
    out.isCompactSummary = message.isCompactSummary;
    if (message.isCompactSummary) out.compactSummary = message.content;
    return out;
}

std::vector<ClientMessage> clientMessagesFromTranscript(const std::vector<AgentMessage>& messages) {
    std::vector<ClientMessage> out;
    out.reserve(messages.size());
    for (const AgentMessage& message : messages) out.push_back(clientMessageFromTranscript(message));
    return out;
}

bool bootstrapSettlesStreaming(const ChatSyncRevisions& incoming, const ChatSyncRevisions& applied,
                               std::string_view streamingText, bool isStreaming,
                               const std::vector<ClientMessage>& transcript) {
    const bool generationChanged = incoming.transcriptGeneration != applied.transcriptGeneration;
    // Within one generation only a higher transcript revision counts as news. A different
    // generation counts whatever its number, because revisions of two generations are not
    // compared.
    const bool settled = incoming.transcript > applied.transcript || generationChanged;
    const std::string_view streamed = trimWhitespace(streamingText);
    if (streamed.empty()) return false;  // nothing to clear
    // Equal text settles the stream even while it is still running, because the transcript already
    // shows the same words. This test must therefore come before the isStreaming one.
    if (streamed == latestAssistantContent(transcript)) return true;
    // A turn still streaming is not settled by a transcript that lacks its text.
    if (isStreaming) return false;
    return settled;
}

ChangePageVerdict judgeChangePage(const ChatSyncChangePage& page, std::int64_t cursorRevision,
                                  const ChatSyncRevisions& applied) {
    for (std::size_t k = 0; k < page.changes.size(); ++k) {
        // The events must follow the cursor without a gap or repeat: after cursor 10 the changes
        // have to carry 11, 12, 13. A hole would mean that a change was missed.
        if (page.changes[k].revisions.event != cursorRevision + 1 + static_cast<std::int64_t>(k)) {
            return ChangePageVerdict::bootstrap;
        }
    }
    const std::optional<std::int64_t> next = chatCursorRevision(page.nextCursor);
    // The next cursor must move forward and name the event the projection stands at, and a last
    // page must reach the current event. After cursor 10 with three changes, next is 13; if
    // hasMore is false while the current event is 14, the page is refused. An empty page is
    // refused too.
    if (page.changes.empty() || !next || *next <= cursorRevision || *next != page.projectionRevisions.event ||
        (!page.hasMore && *next < page.currentRevisions.event)) {
        return ChangePageVerdict::bootstrap;
    }
    const ChatSyncRevisions& after = page.projectionRevisions;
    // The feed carries no transcript content: only the bootstrap brings it.
    if (after.transcript > applied.transcript || after.transcriptGeneration != applied.transcriptGeneration ||
        after.admissions > applied.admissions) {
        return ChangePageVerdict::bootstrap;
    }
    return ChangePageVerdict::apply;
}

bool isChatClearingCommand(std::string_view line) {
    const std::string_view text = trimWhitespace(line);
    // Without white space find_first_of returns npos and the whole text is the word. "/Clear now"
    // therefore counts, "/clearall" does not.
    const std::string_view word = text.substr(0, text.find_first_of(" \t\n\r\f\v"));
    const std::string lowered = lowerCaseForMatching(word);
    return lowered == "/reset" || lowered == "/clear";
}

// The match is exact, including case, so an unknown or misspelt label can never grant a
// permission.
std::string permissionDecisionForLabel(std::string_view label) {
    if (label == "Approve") return "approve";
    if (label == "Always allow") return "allow_always";
    return "deny";
}

std::vector<ChatMessage> withOutgoingDeliveryState(const std::vector<ChatMessage>& messages,
                                                   std::string_view requestId, std::string_view state,
                                                   std::string_view admissionId) {
    std::vector<ChatMessage> out;
    out.reserve(messages.size());
    for (const ChatMessage& message : messages) {
        const std::string* request = sharedText(message.metadata, "request_id");
        // A server copy that took the outgoing copy's place has no delivery state.
        if (!request || *request != requestId || !sharedText(message.metadata, "delivery_state")) {
            out.push_back(message);
            continue;
        }
        // The metadata is shared with the old message, so it is copied before the change. Holders
        // of the old list keep seeing the old state.
        Json metadata = *message.metadata;
        metadata["delivery_state"] = std::string(state);
        if (!admissionId.empty()) metadata["admission_id"] = std::string(admissionId);
        out.push_back(message.copyWith({.metadata = makeSharedJson(std::move(metadata))}));
    }
    return out;
}

}  // namespace vondi
