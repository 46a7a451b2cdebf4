#pragma once

// How a session's shown message list takes in a server transcript list:
// server copies replace outgoing copies and earlier copies, compaction
// replicas collapse into one notice, local messages stay after the server's,
// and the result is in chronological order. Also the tool timeline and the
// latest texts derived from a server list.
//
// Internal to the session controller; declared here so tests reach it.
// Every function is pure: it keeps no state and returns new lists (only
// upsertToolPart on a vector changes the list it is given).

#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/chat_message.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct ReconcileOptions {
    // The transcript changed generation: messages the server no longer lists go.
    bool allowRemoval = false;
    // The server list is a suffix: it replaces the shown list from its first message on.
    bool spliceSuffix = false;
};

inline constexpr std::string_view kCompactionNoticeContent = "Conversation compacted.";

std::vector<ChatMessage> reconcileChatMessages(const std::vector<ClientMessage>& serverMessages,
                                               const std::vector<ChatMessage>& currentMessages,
                                               bool showsCompactionDetail, ReconcileOptions options = {});

ChatMessage foldServerMessage(const ChatMessage* existing, const std::string& id, const ClientMessage& server,
                              bool showsCompactionDetail);
ChatMessage compactionNoticeFromServer(const std::string& id, const ClientMessage& server, bool showsCompactionDetail);
// Lower-case hex SHA-256 of the summary's UTF-8 bytes; none for "".
std::optional<std::string> compactionIdentity(std::string_view summary);
SharedList<ChatAttachment> foldMessageAttachments(const SharedList<ChatAttachment>& existing,
                                                  const std::vector<ChatAttachment>& incoming);

std::vector<ChatMessage> collapseCompactionReplicas(const std::vector<ChatMessage>& messages);
// role, content and the timestamp's ISO text joined by NUL, for a non-empty
// assistant message with a timestamp; none otherwise.
std::optional<std::string> sequenceZeroReplicaKey(const ChatMessage& message);
std::vector<ChatMessage> foldLegacyCompactionReplicas(const std::vector<ChatMessage>& messages);
// role and content joined by NUL.
std::string legacyCompactionOccurrenceKey(const ChatMessage& message);
bool isCompactedMessageId(std::string_view id);
bool isLocalOnlyMessage(const ChatMessage& message);

std::vector<ChatMessage> dropSupersededCompactionNotices(const std::vector<ChatMessage>& local,
                                                         const std::vector<ChatMessage>& server);
std::vector<ChatMessage> dropSupersededTurnErrorNotices(const std::vector<ChatMessage>& local,
                                                        const std::vector<ChatMessage>& server);
std::vector<ChatMessage> dropReconciledOutgoingMessages(const std::vector<ChatMessage>& local,
                                                        const std::vector<ChatMessage>& server);

// By timeline order, else by sequence, else by timestamp, whichever every
// message has; ties by id. When none fits, the given order stays.
std::vector<ChatMessage> sortMessagesChronologically(std::vector<ChatMessage> messages);
std::vector<ChatMessage> mergeDisjointMessagesChronologically(const std::vector<ChatMessage>& first,
                                                              const std::vector<ChatMessage>& second);
std::vector<ChatMessage> finishReconciledMessages(const std::vector<ChatMessage>& serverSide,
                                                  const std::vector<ChatMessage>& local);

std::vector<Part> toolTimelineFromMessages(const std::vector<ClientMessage>& serverMessages,
                                           const std::vector<Part>& seed = {});
void upsertToolPart(std::vector<Part>& timeline, const Part& part);
// Where upsertToolPart would merge the part: the first of the same call (by
// call id) or the same part (by id; an empty id names no part).
std::optional<std::size_t> findToolPart(const PartList& timeline, std::string_view partId,
                                        std::string_view toolCallId);
Part mergeToolPart(const Part& existing, const Part& incoming);
bool isSubagentDetailPart(const Part& part);

std::optional<std::string> latestReasoningText(const std::vector<ClientMessage>& serverMessages);
std::string latestAssistantContent(const std::vector<ClientMessage>& serverMessages);

// Text order by UTF-16 code units, as the server's ordering keys compare.
int compareUtf16(std::string_view a, std::string_view b);

}  // namespace vondi
