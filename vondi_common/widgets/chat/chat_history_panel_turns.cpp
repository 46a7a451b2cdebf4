/*
 * Turns a page of agent messages into numbered turns, shortens text for previews and maps single
 * messages to bubbles. The functions depend on their arguments alone and keep no state between
 * calls. fromMessages and previewText share one ASCII test for white space.
 */
#include "vondi_common/widgets/chat/chat_history_panel_turns.h"

#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace vondi {

namespace chat_history {

namespace {

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isSpace(static_cast<unsigned char>(c)); });
}

}  // namespace

// Numbers count the user messages that are not blank, so a blank one leaves no hole. Roles other
// than user and assistant are dropped.
Transcript Transcript::fromMessages(const std::vector<AgentMessage>& messages) {
    Transcript transcript;
    std::int64_t counter = 0;
    for (const AgentMessage& m : messages) {
        if (blank(m.content)) continue;
        if (m.role == "user") {
            transcript.turns.push_back({++counter, m, {}});
        } else if (m.role == "assistant") {
            if (m.subtype == "plan_artifact" || m.subtype == "reasoning") continue;
            // A page that opens with a reply gets turn 0 to hold it, and the first user message
            // after it is still number 1. Without this, back() would run on an empty vector.
            if (transcript.turns.empty()) transcript.turns.push_back({0, std::nullopt, {}});
            transcript.turns.back().replies.push_back(m);
        }
    }
    return transcript;
}

std::string previewText(std::string_view text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (isSpace(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        // The blank is written just before the next visible character, so " a \n b " becomes "a b"
        // with nothing trailing.
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

std::string previewHead(const std::string& preview, std::size_t limit) {
    // g_utf8_next_char needs valid UTF-8, so other text comes back whole.
    if (!g_utf8_validate(preview.c_str(), static_cast<gssize>(preview.size()), nullptr)) return preview;
    const char* p = preview.c_str();
    const char* end = p + preview.size();
    for (std::size_t i = 0; i < limit && p < end; ++i) p = g_utf8_next_char(p);
    // With limit 3, "abc" returns here unchanged, while "abcd" goes on to become "abc…".
    if (p >= end) return preview;
    return std::string(preview.c_str(), static_cast<std::size_t>(p - preview.c_str())) + "\u2026";
}

std::optional<std::int64_t> pageFromField(std::string_view text, std::int64_t totalPages) {
    const std::optional<std::int64_t> n = parseWholeNumber(text);
    if (!n || *n < 1 || *n > totalPages) return std::nullopt;
    return n;
}

ChatMessage bubbleMessage(const AgentMessage& message) {
    ChatMessage m;
    m.id = message.id.empty() ? "history_" + std::to_string(message.sequence) : message.id;
    m.role = message.role;
    m.content = message.content;
    m.sequence = message.sequence;
    m.timelineOrder = message.timelineOrder;
    m.timestamp = message.createdAt;
    m.metadata = message.metadata;
    m.parts = message.parts;
    if (!message.attachments.empty()) m.attachments = std::make_shared<const std::vector<ChatAttachment>>(message.attachments);
    return m;
}

}  // namespace chat_history

}  // namespace vondi
