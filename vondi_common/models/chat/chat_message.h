#pragma once

// The transcript records every part of the agent chat passes around: a shown
// message, the parts of an agent turn, a tool call, an attachment, and the
// timestamp reader they share. Records are values; their lists and maps are
// shared between copies (pointers to const, null for none), so a change
// builds a new list or map and a new record around it.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/persistent_vector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// A JSON object shared between records; null stands for none.
using SharedJson = std::shared_ptr<const Json>;
template <typename T>
using SharedList = std::shared_ptr<const std::vector<T>>;

template <typename T>
SharedList<T> makeSharedList(std::vector<T> items) {
    return std::make_shared<const std::vector<T>>(std::move(items));
}
inline SharedJson makeSharedJson(Json object) { return std::make_shared<const Json>(std::move(object)); }

// The member of a shared object, or null when there is no object or no such key.
const Json* sharedMember(const SharedJson& object, std::string_view key);
// Whether the member is exactly the JSON value true.
bool isTrueFlag(const SharedJson& object, std::string_view key);
// The member when it is a text, else null.
const std::string* sharedText(const SharedJson& object, std::string_view key);

class PartType {
public:
    enum Value : std::uint8_t { text, reasoning, tool, llmRequest, llmResponse, stepStart, stepFinish, error };
    constexpr PartType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view wireValue() const;
    std::string_view name() const;
    // "PartType.llmRequest"
    std::string toString() const;
    // Exact wire value; none and anything else give text.
    static PartType fromString(std::optional<std::string_view> text);

private:
    Value v_;
};

class ToolPartState {
public:
    enum Value : std::uint8_t { pending, running, completed, blocked, error };
    constexpr ToolPartState(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view wireValue() const;
    std::string_view name() const;
    // "ToolPartState.running"
    std::string toString() const;
    // Exact wire value; none and anything else give pending.
    static ToolPartState fromString(std::optional<std::string_view> text);
    // completed, error or blocked: live updates never reopen such a call.
    bool isFinished() const { return v_ == completed || v_ == error || v_ == blocked; }

private:
    Value v_;
};

struct ToolPartData {
    std::string toolCallId;
    std::string name;
    SharedJson arguments;
    std::optional<std::string> input;
    std::optional<std::string> output;
    std::optional<std::string> error;
    std::optional<std::string> teammateId;

    // The function-call shape ({"id", "function": {"name", "arguments" as
    // JSON text}}) when "function" is a key, else the tool-part shape.
    // Arguments that are no JSON object are none, never an error.
    static ToolPartData fromJson(const Json& json);
    Json toJson() const;
};

struct Part {
    std::string id;
    std::optional<std::string> messageId;
    std::string timelineOrder;
    PartType type = PartType::text;
    std::optional<ToolPartState> status;
    std::optional<std::string> text;
    std::optional<ToolPartData> tool;
    std::optional<std::string> step;
    SharedJson metadata;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;

    // A member of the wrong JSON type raises TypeError.
    static Part fromJson(const Json& json);
    Json toJson() const;
    // Metadata "source" is "subagent", or "subagent" is exactly true.
    bool isSubagentPart() const;
};

// The parts of a turn or the tool timeline as a session state holds them.
using PartList = PersistentVector<Part>;

struct ChatAttachment {
    std::string uid;
    std::string name;
    bool isImage = false;
    // "data:" + MIME type + ";base64," + data, for an image sent inline.
    std::optional<std::string> imageDataUrl;
    std::optional<std::string> previewImageDataUrl;

    // Camel-case keys, unlike the other records.
    Json toJson() const;
};

// The named values of ChatMessage::copyWith; null keeps the old value.
struct ChatMessageChanges {
    SharedJson metadata;
    SharedList<Part> parts;
};

struct ChatMessage {
    std::string id;
    std::string role;
    std::string content;
    std::int64_t sequence = 0;
    std::string timelineOrder;
    std::optional<DateTime> timestamp;
    SharedJson metadata;
    SharedList<ChatAttachment> attachments;
    SharedList<Part> parts;

    ChatMessage copyWith(const ChatMessageChanges& changes) const;
    Json toJson() const;

    bool isSystem() const { return role == "system"; }
    bool isCompactionNotice() const { return isTrueFlag(metadata, "compaction"); }
    bool isTurnError() const { return isTrueFlag(metadata, "turn_error"); }
    // Metadata text; a present value of another type raises TypeError.
    std::optional<std::string> admissionId() const;
    std::optional<std::string> deliveryState() const;
    // Metadata "compaction_summary" when it is text, trimmed; none when blank.
    std::optional<std::string> compactionSummary() const;
    bool hasVisibleBubbleContent() const;
    // Reasoning parts that are not a subagent's.
    std::vector<Part> reasoningParts() const;
    bool hasReasoning() const;
    std::string reasoningText() const;
    bool hasRenderableContent() const;
};

// A timestamp from any JSON value: ISO-8601 text; a number of seconds up to
// 10^12 and of milliseconds above it (a local time); 0, negative numbers and
// years below 2 give the current local time. Anything unreadable, and an
// instant outside DateTime's range, gives none.
std::optional<DateTime> parseChatTimestamp(const Json& value);
std::optional<DateTime> parseChatTimestamp(const DateTime& value);

// Id of a message the client makes itself (a notice or a side answer):
// milliseconds since the epoch, "_", and a random number below 999999.
std::string generateMessageId();
// Id of a local outgoing user message.
std::string outgoingMessageId(std::string_view requestId);

inline constexpr std::string_view kOutgoingMessageIdPrefix = "outgoing_";
inline constexpr std::string_view kCompactionNoticeIdPrefix = "compaction_notice_";
inline constexpr std::string_view kLegacyCompactionNoticeIdPrefix = "legacy_compaction_notice_";
inline constexpr std::string_view kStateMessageIdPrefix = "state_msg_";

}  // namespace vondi
