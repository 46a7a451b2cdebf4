#pragma once

// The replies of the durable chat sync calls: the revisions of a session's
// projection, the change feed's pages and the transcript bootstrap.

#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct ChatSyncRevisions {
    std::int64_t event = 0;
    std::int64_t transcript = 0;
    std::int64_t triggers = 0;
    std::int64_t admissions = 0;
    // A change means the transcript was rebuilt (cleared or rewound).
    std::int64_t transcriptGeneration = 0;

    // Each key: an integer, another number truncated; anything else (absent,
    // text, a number beyond 64 bits) gives 0.
    static ChatSyncRevisions fromJson(const Json& json);
    bool operator==(const ChatSyncRevisions&) const = default;
};

struct ChatSyncOperation {
    std::optional<std::string> projection;
    std::optional<std::string> type;
    std::optional<std::string> entityId;

    static ChatSyncOperation fromJson(const Json& json);
};

struct ChatSyncChange {
    std::optional<std::string> changeId;
    std::optional<std::string> mutationId;
    std::optional<std::string> sessionId;
    ChatSyncRevisions revisions;
    std::vector<std::string> changedProjections;
    std::vector<ChatSyncOperation> operations;
    std::optional<DateTime> createdAt;

    // A member of the wrong JSON type raises TypeError.
    static ChatSyncChange fromJson(const Json& json);
};

struct ChatSyncChangePage {
    std::vector<ChatSyncChange> changes;
    // After this page's changes.
    ChatSyncRevisions projectionRevisions;
    // The server's at the time of the reply.
    ChatSyncRevisions currentRevisions;
    std::string nextCursor;
    bool hasMore = false;

    // A member of the wrong JSON type raises TypeError.
    static ChatSyncChangePage fromJson(const Json& json);
};

// The transcript window of a bootstrap; only the messages are kept.
struct ChatSyncTranscriptBootstrap {
    std::vector<AgentMessage> messages;

    // Message items that are not objects are skipped; "revision",
    // "generation", "older_cursor" and "complete" are only type-checked.
    static ChatSyncTranscriptBootstrap fromJson(const Json& json);
};

struct ChatSyncBootstrap {
    // 2 for the durable protocol.
    std::int64_t protocolVersion = 0;
    std::string eventCursor;
    ChatSyncRevisions projectionRevisions;
    ChatSyncTranscriptBootstrap transcript;

    // A member of the wrong JSON type raises TypeError.
    static ChatSyncBootstrap fromJson(const Json& json);
};

}  // namespace vondi
