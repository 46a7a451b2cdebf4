/*
 * Builds the two transcript message forms, AgentMessage and ClientMessage, from JSON objects. Both
 * factories first require an object, fill the common identity and text members through one
 * template, and then add time, parts, inline images and their own extra members. Strictness
 * differs by member: a malformed part fails the whole message, while an unusable image is dropped
 * and a flag that is not a JSON boolean counts as false.
 */
#include "vondi_common/models/chat/agent_message.h"

#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <array>

namespace vondi {

namespace {

// Used only to make a display name. Another image type, such as "image/bmp", falls through to
// "image", giving a name like "image-1.image".
std::string_view imageExtension(std::string_view mimeType) {
    if (mimeType == "image/jpeg") return "jpg";
    if (mimeType == "image/png") return "png";
    if (mimeType == "image/gif") return "gif";
    if (mimeType == "image/webp") return "webp";
    return "image";
}

// Gives a null list when presentMember finds no value. One element that is not an object aborts
// the read, so a message does not arrive with some of its parts silently left out.
SharedList<Part> partsFromJson(const Json& json) {
    const Json* value = presentMember(json, "parts");
    if (!value) return nullptr;
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", "parts");
    std::vector<Part> parts;
    for (const Json& element : *value) {
        if (!element.is_object()) throwWrongType(element, "Map<String, dynamic>", "parts");
        parts.push_back(Part::fromJson(element));
    }
    return makeSharedList(std::move(parts));
}

// A missing key gives none; a value of whatever JSON kind is left to parseChatTimestamp to judge.
std::optional<DateTime> createdAtOf(const Json& json) {
    const Json* value = json.findMember("created_at");
    return value ? parseChatTimestamp(*value) : std::nullopt;
}

// The text "true" and the number 1 both give false, without an error. The kind is tested before
// the value is read.
bool isExactlyTrue(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    return value && value->is_boolean() && value->get<bool>();
}

// The members both message forms read alike, in the same order.
template <typename Message>
void readIdentityAndText(const Json& json, Message& m) {
    // Absent texts become empty, except role, which becomes "assistant". The read order decides
    // which error is raised when several members have a wrong type.
    m.id = optionalText(json, "id").value_or("");
    m.admissionId = optionalText(json, "admission_id").value_or("");
    m.requestId = optionalText(json, "request_id").value_or("");
    m.role = optionalText(json, "role").value_or("assistant");
    m.content = optionalText(json, "content").value_or("");
    m.sequence = intFromJson(json.findMember("sequence"));
    m.timelineOrder = optionalText(json, "timeline_order").value_or("");
}

}  // namespace

std::vector<ChatAttachment> imageAttachmentsFromJson(const Json& message) {
    std::vector<ChatAttachment> out;
    const Json* images = message.findMember("images");
    if (!images || !images->is_array()) return out;
    // The id is read here on its own, since the function takes the raw message and not a parsed
    // one. Without an id the uids begin with "message".
    std::string messageId = optionalText(message, "id").value_or("message");
    std::size_t position = 0;
    for (const Json& image : *images) {
        // The position advances before the checks below, so a skipped element still uses up its
        // number. With id "m1" and a PNG after one bad element, the uid is "m1_inline_image_1" and
        // the name "image-2.png".
        std::size_t i = position++;
        if (!image.is_object()) continue;
        const Json* data = image.findMember("data");
        const Json* mime = image.findMember("mime_type");
        if (!data || !data->is_string() || data->get_ref<const std::string&>().empty()) continue;
        if (!mime || !mime->is_string() || !mime->get_ref<const std::string&>().starts_with("image/")) continue;
        const std::string& mimeType = mime->get_ref<const std::string&>();
        ChatAttachment attachment;
        attachment.uid = messageId + "_inline_image_" + std::to_string(i);
        attachment.name = "image-" + std::to_string(i + 1) + "." + std::string(imageExtension(mimeType));
        attachment.isImage = true;
        // The data text goes into the URL as received, already expected to be base64; nothing here
        // decodes or checks it.
        attachment.imageDataUrl = "data:" + mimeType + ";base64," + data->get_ref<const std::string&>();
        out.push_back(std::move(attachment));
    }
    return out;
}

AgentMessage AgentMessage::fromJson(const Json& json) {
    requireObject(json);
    AgentMessage m;
    readIdentityAndText(json, m);
    m.subtype = optionalText(json, "subtype").value_or("");
    m.createdAt = createdAtOf(json);
    m.parts = partsFromJson(json);
    m.attachments = imageAttachmentsFromJson(json);
    // The object is handed over whole, without looking at its keys; a value of another kind is an
    // error.
    if (const Json* metadata = presentMember(json, "metadata")) {
        if (!metadata->is_object()) throwWrongType(*metadata, "Map<String, dynamic>?", "metadata");
        m.metadata = makeSharedJson(*metadata);
    }
    m.isCompactSummary = isExactlyTrue(json, "is_compact_summary");
    return m;
}

ClientMessage ClientMessage::fromJson(const Json& json) {
    requireObject(json);
    ClientMessage m;
    readIdentityAndText(json, m);
    m.createdAt = createdAtOf(json);
    m.parts = partsFromJson(json);
    m.attachments = imageAttachmentsFromJson(json);
    m.isCompactSummary = isExactlyTrue(json, "is_compact_summary");
    // Trimming makes a blank summary the same as a missing one: both end up as the empty string.
    m.compactSummary = std::string(trimWhitespace(optionalText(json, "compact_summary").value_or("")));
    m.subtype = optionalText(json, "subtype").value_or("");
    return m;
}

// The comparison is exact, with no trimming or case folding, so "Mode_Switch" is not matched. A
// message without a subtype is never agent-only.
bool isAgentOnlyMessageSubtype(const std::optional<std::string>& subtype) {
    static constexpr std::array<std::string_view, 14> kAgentOnly = {
        "background_task_result", "background_task_event", "pipeline_prompt",  "nested_memory",
        "runtime_context",        "hidden_continue",       "compaction_continue", "goal_continuation",
        "consult_message",        "attention_frame",       "mode_switch",      "immutable_tool_manifest",
        "prompt_payload",         "prompt_reminder"};
    if (!subtype) return false;
    for (std::string_view s : kAgentOnly) {
        if (s == *subtype) return true;
    }
    return false;
}

}  // namespace vondi
