#pragma once

// Pure rules the session controller's event handling applies: tool context
// texts, agent statuses read from runtime statuses, compaction notices, token
// counter merging, and the byte arithmetic of the streaming fold. They keep
// no state, so tests and benchmarks call them directly.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/lenient_json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

struct CompactionEventData;

// What a tool works on ("plan.pdf, pages 2, 3"), for the progress line; none
// for tools without one and for arguments that are not a non-empty object.
std::optional<std::string> extractToolContext(std::string_view toolName, const Json& arguments);

// The AgentStatus whose wire value equals the sub-state exactly; none for none,
// "" and anything else.
std::optional<AgentStatus> agentStatusForSubState(const std::optional<std::string>& subState);
// The agent status counts only while the session is running, queued or waiting.
AgentStatus agentStatusForSessionStatus(SessionRuntimeStatus runtimeStatus, AgentStatus agentStatus);

// "Conversation compacted - 120 -> 8 messages. Current context: 45,210 tokens."
std::string formatCompactionMessage(const CompactionEventData& compaction);
// "compaction_notice_<UTC micros>_<original>_<compacted>": one notice per compaction.
std::string compactionNoticeId(const DateTime& timestamp, const CompactionEventData& compaction);
// Decimal with "," between groups of three digits.
std::string groupedDecimal(std::int64_t value);

// Previous counters overlaid with the incoming ones, where cumulative, input,
// output, cache and cost counters never go down; none when both are none.
std::shared_ptr<const TokenCounters> mergeTokenUsage(const TokenCounters* previous, const TokenCounters* incoming);

// The durable cursor a "chat.changed" payload names: its "event_cursor" text,
// else "v2:<event revision>" from its revisions when that is 1 or more, else "".
std::string chatChangedCursor(const Json& payload);

// Stream offsets place deltas by byte; one outside [0, 2^53] is treated as
// absent, so offset + length can never overflow.
inline constexpr std::int64_t kLargestStreamOffset = std::int64_t{1} << 53;
std::optional<std::int64_t> usableStreamOffset(std::optional<std::int64_t> offset);

// Whether the bytes are well-formed UTF-8 (no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF, nothing cut short).
bool isWellFormedUtf8(std::string_view bytes);

}  // namespace vondi
