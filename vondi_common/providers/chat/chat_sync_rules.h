#pragma once

// The decisions of the durable transcript sync and of the session commands
// that need no controller: reading a durable cursor, taking a bootstrap's
// transcript in, judging a change page, and the texts of the commands.
// Internal to the session controller; declared here so tests reach them.

#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/chat_sync_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The event revision of a durable cursor: "v2:" and a decimal integer, white
// space around it ignored. Anything else is no cursor.
std::optional<std::int64_t> chatCursorRevision(std::string_view cursor);

// A bootstrap's transcript message as the reconciliation takes it: subtype and
// metadata are not carried; a compact summary keeps its content as summary.
ClientMessage clientMessageFromTranscript(const AgentMessage& message);
std::vector<ClientMessage> clientMessagesFromTranscript(const std::vector<AgentMessage>& messages);

// Whether a bootstrap's transcript makes the live streaming text redundant.
bool bootstrapSettlesStreaming(const ChatSyncRevisions& incoming, const ChatSyncRevisions& applied,
                               std::string_view streamingText, bool isStreaming,
                               const std::vector<ClientMessage>& transcript);

// What a catch-up does with a change page fetched after the cursor at
// cursorRevision: apply it (only the event and trigger revisions moved), or
// give up on the feed and bootstrap.
enum class ChangePageVerdict { apply, bootstrap };
ChangePageVerdict judgeChangePage(const ChatSyncChangePage& page, std::int64_t cursorRevision,
                                  const ChatSyncRevisions& applied);

// The first word, trimmed and lower-cased, is "/reset" or "/clear".
bool isChatClearingCommand(std::string_view line);

// "Approve", "Deny" and "Always allow" to their decision words; any other label denies.
std::string permissionDecisionForLabel(std::string_view label);

// The list with every outgoing copy of requestId (a message that still has a
// delivery state) moved to state; admissionId is added when not empty.
std::vector<ChatMessage> withOutgoingDeliveryState(const std::vector<ChatMessage>& messages,
                                                   std::string_view requestId, std::string_view state,
                                                   std::string_view admissionId = {});

}  // namespace vondi
