#pragma once

// Server transcript messages: as the history endpoints return them
// (AgentMessage) and as state replies, snapshots, diffs and the durable
// bootstrap deliver them (ClientMessage).

#include "vondi_common/models/chat/chat_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The inline images of a server message object's "images" list. Elements
// that are not an object with a non-empty "data" text and an "image/…"
// "mime_type" are skipped; positions count the skipped ones too.
std::vector<ChatAttachment> imageAttachmentsFromJson(const Json& message);

struct AgentMessage {
    std::string id;
    std::string admissionId;
    std::string requestId;
    std::string role = "assistant";
    std::string content;
    std::int64_t sequence = 0;
    std::string timelineOrder;
    std::string subtype;
    std::optional<DateTime> createdAt;
    SharedList<Part> parts;
    std::vector<ChatAttachment> attachments;
    SharedJson metadata;
    bool isCompactSummary = false;

    // A member of the wrong JSON type, or a part that is no object, raises TypeError.
    static AgentMessage fromJson(const Json& json);
};

struct ClientMessage {
    std::string id;
    std::string admissionId;
    std::string requestId;
    std::string role = "assistant";
    std::string content;
    std::int64_t sequence = 0;
    std::string timelineOrder;
    std::optional<DateTime> createdAt;
    SharedList<Part> parts;
    std::vector<ChatAttachment> attachments;
    bool isCompactSummary = false;
    std::string compactSummary;
    std::string subtype;

    // A member of the wrong JSON type, or a part that is no object, raises TypeError.
    static ClientMessage fromJson(const Json& json);
};

// Subtypes of messages that only the agent sees; the chat shows no local copy of them.
bool isAgentOnlyMessageSubtype(const std::optional<std::string>& subtype);

}  // namespace vondi
