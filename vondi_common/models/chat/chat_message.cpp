/*
 * Turns chat JSON into message parts and tool calls, writes records back to JSON, and answers what
 * a message has to show. Part::fromJson drives the reading: it hands "tool" to
 * ToolPartData::fromJson and both dates to parseChatTimestamp. Missing members become defaults,
 * unknown enum text falls back to a fixed value, and a member of the wrong JSON type mostly
 * raises. Metadata stays raw shared JSON, read on demand through sharedMember and the helpers
 * built on it. The message queries build on one another, so a change to hasReasoning also changes
 * hasRenderableContent.
 */
#include "vondi_common/models/chat/chat_message.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/big_int.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <array>
#include <limits>
#include <random>

namespace vondi {

namespace {

// Tool arguments arrive as JSON text inside JSON; deeper or wider text is
// treated like text that is not JSON.
constexpr int kArgumentsMaxDepth = 64;
// Both limits go to parseBoundedJson, so oversized arguments cost the call its arguments but not
// the rest of the part.
constexpr std::size_t kArgumentsMaxKeys = 100000;

// Indexed by PartType::Value, and fromString casts the index back, so the order must match the
// enum. A new enumerator needs an entry here and in kPartTypeNames at the same position; a
// forgotten one would leave an empty view at the end.
constexpr std::array<std::string_view, 8> kPartTypeWire = {
    "text", "reasoning", "tool", "llm_request", "llm_response", "step_start", "step_finish", "error"};
constexpr std::array<std::string_view, 8> kPartTypeNames = {
    "text", "reasoning", "tool", "llmRequest", "llmResponse", "stepStart", "stepFinish", "error"};
constexpr std::array<std::string_view, 5> kToolStateWire = {"pending", "running", "completed", "blocked", "error"};

// Empty, unparsable and non-object text all give null, so a caller can't tell them from missing
// arguments. For example {"a":1} is kept, while [1,2] parses but is dropped.
SharedJson argumentsFromText(const std::string& text) {
    if (text.empty()) return nullptr;
    auto decoded = parseBoundedJson(text, kArgumentsMaxDepth, kArgumentsMaxKeys);
    if (!decoded || !decoded->is_object()) return nullptr;
    return makeSharedJson(std::move(*decoded));
}

// Stricter than argumentsFromText: a present value that is not an object raises, naming the key.
// The object is copied, so the result does not depend on the lifetime of map.
SharedJson optionalObject(const Json& map, std::string_view key) {
    const Json* value = presentMember(map, key);
    if (!value) return nullptr;
    if (!value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", key);
    return makeSharedJson(*value);
}

// Guesses the unit from the size: 1700000000 is at most 10^12 and is read as seconds,
// 1700000000000 is above it and is read as milliseconds. The guess means that a millisecond value
// from before September 2001 is taken for seconds.
std::optional<DateTime> fromEpochNumber(std::optional<std::int64_t> n) {
    if (!n) return std::nullopt;
    if (*n <= 0) return DateTime::now();
    constexpr std::int64_t secondsLimit = 1000000000000;     // 10^12
    constexpr std::int64_t millisLimit = 8640000000000000;   // DateTime's range
    // The product can't overflow: at the limit it is 10^12 * 10^6 = 10^18, below the 9.2 * 10^18
    // an int64 holds.
    if (*n <= secondsLimit) return DateTime::fromMicrosecondsSinceEpoch(*n * 1000000, false);
    if (*n > millisLimit) return std::nullopt;
    return DateTime::fromMillisecondsSinceEpoch(*n, false);
}

// An absent key and a JSON null both give none, but a number or other type raises. sharedText
// gives null for those too, so use this one where a wrong type must be noticed.
std::optional<std::string> metadataText(const SharedJson& metadata, std::string_view key) {
    const Json* value = sharedMember(metadata, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throwWrongType(*value, "String?", key);
    return value->get<std::string>();
}

}  // namespace

// The pointer leads into the shared object, so it is valid only while some SharedJson keeps that
// object alive. A key holding JSON null gives a non-null pointer, which is why metadataText also
// tests is_null.
const Json* sharedMember(const SharedJson& object, std::string_view key) {
    return object ? object->findMember(key) : nullptr;
}

bool isTrueFlag(const SharedJson& object, std::string_view key) {
    const Json* value = sharedMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

const std::string* sharedText(const SharedJson& object, std::string_view key) {
    const Json* value = sharedMember(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// --- PartType, ToolPartState ---

std::string_view PartType::wireValue() const { return kPartTypeWire[v_]; }
std::string_view PartType::name() const { return kPartTypeNames[v_]; }
std::string PartType::toString() const { return "PartType." + std::string(name()); }
// The parameter hides the enumerator of the same name, so the fallback has to be written
// PartType::text.
PartType PartType::fromString(std::optional<std::string_view> text) {
    if (text) {
        for (std::size_t i = 0; i < kPartTypeWire.size(); ++i) {
            if (kPartTypeWire[i] == *text) return static_cast<Value>(i);
        }
    }
    return PartType::text;
}

// Wire value and name share one table because they are the same for these states; a state whose
// two spellings differ would need a second table, as PartType has.
std::string_view ToolPartState::wireValue() const { return kToolStateWire[v_]; }
std::string_view ToolPartState::name() const { return kToolStateWire[v_]; }
std::string ToolPartState::toString() const { return "ToolPartState." + std::string(name()); }
ToolPartState ToolPartState::fromString(std::optional<std::string_view> text) {
    if (text) {
        for (std::size_t i = 0; i < kToolStateWire.size(); ++i) {
            if (kToolStateWire[i] == *text) return static_cast<Value>(i);
        }
    }
    return pending;
}

// --- ToolPartData ---

ToolPartData ToolPartData::fromJson(const Json& json) {
    requireObject(json);
    ToolPartData data;
    // The key alone decides the shape. A "function" that presentMember reports as absent still
    // takes this branch and gives a call with an id and no name or arguments.
    if (json.contains("function")) {
        const Json* function = presentMember(json, "function");
        if (function && !function->is_object()) throwWrongType(*function, "Map<String, dynamic>?", "function");
        data.toolCallId = optionalText(json, "id").value_or("");
        if (function) {
            data.name = optionalText(*function, "name").value_or("");
            auto argumentsText = optionalText(*function, "arguments");
            if (argumentsText) data.arguments = argumentsFromText(*argumentsText);
        }
        // Returning here leaves input, output, error and teammateId unset, even if the JSON has
        // such members.
        return data;
    }
    if (const Json* arguments = presentMember(json, "arguments")) {
        if (arguments->is_object()) {
            data.arguments = makeSharedJson(*arguments);
        } else {
            // Arguments may come as an object or as JSON text. A number, list or boolean is passed
            // over without an error, leaving arguments null.
            if (arguments->is_string()) data.arguments = argumentsFromText(arguments->get_ref<const std::string&>());
        }
    }
    data.toolCallId = optionalText(json, "tool_call_id").value_or("");
    data.name = optionalText(json, "name").value_or("");
    data.input = optionalText(json, "input");
    data.output = optionalText(json, "output");
    data.error = optionalText(json, "error");
    data.teammateId = optionalText(json, "teammate_id");
    return data;
}

// Writes the tool-part shape whichever shape was read, with arguments as an object and not as
// text; fromJson takes that back through its object branch.
Json ToolPartData::toJson() const {
    Json json = Json::object();
    json["tool_call_id"] = toolCallId;
    json["name"] = name;
    if (arguments) json["arguments"] = *arguments;
    putIfSet(json, "input", input);
    putIfSet(json, "output", output);
    putIfSet(json, "error", error);
    putIfSet(json, "teammate_id", teammateId);
    return json;
}

// --- Part ---

Part Part::fromJson(const Json& json) {
    requireObject(json);
    Part part;
    part.id = optionalText(json, "id").value_or("");
    part.messageId = optionalText(json, "message_id");
    part.timelineOrder = optionalText(json, "timeline_order").value_or("");
    part.type = PartType::fromString(optionalText(json, "type"));
    // A missing status stays unset, while an unknown one becomes pending, so the two remain
    // distinct. A missing type has no such state and becomes text.
    if (auto status = optionalText(json, "status")) part.status = ToolPartState::fromString(*status);
    part.text = optionalText(json, "text");
    if (const Json* tool = presentMember(json, "tool")) {
        if (!tool->is_object()) throwWrongType(*tool, "Map<String, dynamic>?", "tool");
        part.tool = ToolPartData::fromJson(*tool);
    }
    part.step = optionalText(json, "step");
    part.metadata = optionalObject(json, "metadata");
    // findMember may hand over a JSON null; parseChatTimestamp gives none for it, so no separate
    // test is needed.
    if (const Json* created = json.findMember("created_at")) part.createdAt = parseChatTimestamp(*created);
    if (const Json* updated = json.findMember("updated_at")) part.updatedAt = parseChatTimestamp(*updated);
    return part;
}

Json Part::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    putIfSet(json, "message_id", messageId);
    if (!timelineOrder.empty()) json["timeline_order"] = timelineOrder;
    json["type"] = std::string(type.wireValue());
    if (status) json["status"] = std::string(status->wireValue());
    putIfSet(json, "text", text);
    if (tool) json["tool"] = tool->toJson();
    putIfSet(json, "step", step);
    if (metadata) json["metadata"] = *metadata;
    if (createdAt) json["created_at"] = createdAt->toIso8601String();
    if (updatedAt) json["updated_at"] = updatedAt->toIso8601String();
    return json;
}

bool Part::isSubagentPart() const {
    if (!metadata) return false;
    const std::string* source = sharedText(metadata, "source");
    return (source && *source == "subagent") || isTrueFlag(metadata, "subagent");
}

// --- ChatAttachment ---

Json ChatAttachment::toJson() const {
    Json json = Json::object();
    json["uid"] = uid;
    json["name"] = name;
    json["isImage"] = isImage;
    putIfSet(json, "imageDataUrl", imageDataUrl);
    putIfSet(json, "previewImageDataUrl", previewImageDataUrl);
    return json;
}

// --- ChatMessage ---

ChatMessage ChatMessage::copyWith(const ChatMessageChanges& changes) const {
    ChatMessage copy = *this;
    if (changes.metadata) copy.metadata = changes.metadata;
    if (changes.parts) copy.parts = changes.parts;
    return copy;
}

Json ChatMessage::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["role"] = role;
    json["content"] = content;
    // Sequence 0 and an empty timeline order count as unset and are left out. Attachments and
    // parts are tested for null only, so an empty list still writes its key.
    if (sequence != 0) json["sequence"] = sequence;
    if (!timelineOrder.empty()) json["timeline_order"] = timelineOrder;
    if (timestamp) json["timestamp"] = timestamp->toIso8601String();
    if (metadata) json["metadata"] = *metadata;
    if (attachments) json["attachments"] = toJsonList(*attachments);
    if (parts) json["parts"] = toJsonList(*parts);
    return json;
}

std::optional<std::string> ChatMessage::admissionId() const { return metadataText(metadata, "admission_id"); }
std::optional<std::string> ChatMessage::deliveryState() const { return metadataText(metadata, "delivery_state"); }

std::optional<std::string> ChatMessage::compactionSummary() const {
    const std::string* summary = sharedText(metadata, "compaction_summary");
    if (!summary) return std::nullopt;
    std::string_view trimmed = trimWhitespace(*summary);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool ChatMessage::hasVisibleBubbleContent() const {
    return !trimWhitespace(content).empty() || (attachments && !attachments->empty());
}

std::vector<Part> ChatMessage::reasoningParts() const {
    std::vector<Part> out;
    if (!parts) return out;
    for (const Part& part : *parts) {
        if (part.type == PartType::reasoning && !part.isSubagentPart()) out.push_back(part);
    }
    return out;
}

// Uses the same filter as reasoningParts but stops at the first match and copies no Part. Keep the
// conditions here, there and in reasoningText alike.
bool ChatMessage::hasReasoning() const {
    if (!parts) return false;
    for (const Part& part : *parts) {
        if (part.type == PartType::reasoning && !part.isSubagentPart()) return true;
    }
    return false;
}

// A reasoning part without text still adds a separator, so "A", none, "B" gives A and B with four
// line breaks between them. The last trim removes separators left at either end: none, "B" gives
// just "B".
std::string ChatMessage::reasoningText() const {
    std::string joined;
    bool first = true;
    if (parts) {
        for (const Part& part : *parts) {
            if (part.type != PartType::reasoning || part.isSubagentPart()) continue;
            if (!first) joined += "\n\n";
            first = false;
            if (part.text) joined += trimWhitespace(*part.text);
        }
    }
    return std::string(trimWhitespace(joined));
}

// A reasoning part counts even when its text is missing or blank, so this can be true while
// reasoningText is empty.
bool ChatMessage::hasRenderableContent() const { return hasVisibleBubbleContent() || hasReasoning(); }

// --- Timestamps and ids ---

std::optional<DateTime> parseChatTimestamp(const DateTime& value) {
    if (value.year() < 2) return DateTime::now();
    return value;
}

// Text and numbers first become a DateTime, then pass through the overload above, so its year rule
// covers both. Blank text, booleans, null, lists and objects give none.
std::optional<DateTime> parseChatTimestamp(const Json& value) {
    std::optional<DateTime> result;
    switch (value.type()) {
        case Json::value_t::string: {
            std::string_view text = trimWhitespace(value.get_ref<const std::string&>());
            if (text.empty()) return std::nullopt;
            result = DateTime::tryParse(text);
            break;
        }
        case Json::value_t::number_integer: result = fromEpochNumber(value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: {
            // Above the signed range: far beyond DateTime's range too.
            auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            result = fromEpochNumber(static_cast<std::int64_t>(n));
            break;
        }
        case Json::value_t::number_float: result = fromEpochNumber(truncateToInt64(value.get<double>())); break;
        default: return std::nullopt;
    }
    if (!result) return std::nullopt;
    return parseChatTimestamp(*result);
}

std::string generateMessageId() {
    // One generator for every chat of the process; not a secret, only a tie-breaker.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 999998);
    std::int64_t micros = DateTime::now().microsecondsSinceEpoch();
    // Rounds down where plain division rounds toward zero: -1500 microseconds give -1 with
    // remainder -500, corrected to -2. Times after 1970 need no correction.
    std::int64_t millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    return std::to_string(millis) + "_" + std::to_string(pick(generator));
}

// The same request id gives the same message id, with no random part: "r1" becomes "outgoing_r1".
std::string outgoingMessageId(std::string_view requestId) {
    return std::string(kOutgoingMessageIdPrefix) + std::string(requestId);
}

}  // namespace vondi
