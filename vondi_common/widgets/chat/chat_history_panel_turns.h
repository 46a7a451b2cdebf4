#pragma once

// What the history panel builds from a page, without a display.

#include "vondi_common/models/chat/agent_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct ChatMessage;

namespace chat_history {

// A user message and the agent's replies to it; number 0 continues a turn of the page before.
struct Turn {
    std::int64_t number = 0;
    std::optional<AgentMessage> userMessage;
    std::vector<AgentMessage> replies;
};

struct Transcript {
    std::vector<Turn> turns;
    static Transcript fromMessages(const std::vector<AgentMessage>& messages);
};

// Every run of white space one blank, trimmed.
std::string previewText(std::string_view text);
// What a two-line preview can show of a preview text: its first `limit`
// characters, with "…" when there was more (a long message is never laid out
// whole for two lines).
std::string previewHead(const std::string& preview, std::size_t limit = 240);

// The page a field's text names when it is within 1..totalPages; none for
// blank, non-digit or out-of-range text (never wraps).
std::optional<std::int64_t> pageFromField(std::string_view text, std::int64_t totalPages);

// The message as a bubble shows it; a message without id becomes "history_<sequence>".
ChatMessage bubbleMessage(const AgentMessage& message);

}  // namespace chat_history

}  // namespace vondi
