/*
 * Reads trigger records from the service's JSON and writes the bodies of the create and update
 * requests. AgentSessionTrigger::fromJson hands the nested values to the type, state and message
 * readers; an exception from one of them leaves the whole record unread. Type, state and the
 * created and updated times are required, while the other times fall back to none and the file
 * counts to zero. AgentTriggerMessage travels both ways, but its label is only read.
 */
#include "vondi_common/models/chat/agent_session_trigger.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

// A missing, non-text, empty or unparsable value gives none alike, so the caller cannot tell these
// cases apart. parseRequiredDateTime therefore looks at the value again to word its error.
std::optional<DateTime> parseOptionalDateTime(const Json* value) {
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
    try {
        return SkeletonModel::parseDateTimeText(value->get_ref<const std::string&>());
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

DateTime parseRequiredDateTime(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (auto time = parseOptionalDateTime(value)) return *time;
    // A text is shown bare and other JSON as its dump: a missing "created_at" ends in "Invalid
    // created_at: null", the number 5 in "Invalid created_at: 5".
    const std::string shown = !value || value->is_null() ? "null" : value->is_string() ? value->get<std::string>()
                                                                                       : value->dump();
    throw FormatException("Invalid " + std::string(key) + ": " + shown);
}

}  // namespace

std::string_view AgentTriggerType::wireValue() const {
    return v_ == delay ? "delay" : "assessment_file_index_finished";
}

AgentTriggerType AgentTriggerType::fromJson(const Json& value) {
    // Null gets past this check and ends at the last throw, so it counts as an unknown type; a
    // value such as 3 fails here as a wrong JSON type.
    if (!value.is_null() && !value.is_string()) throwWrongType(value, "String?", "type");
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "delay") return delay;
        // Both words collapse into one value, so a type read as "assessment_file_index_succeeded"
        // is written back as "assessment_file_index_finished".
        if (text == "assessment_file_index_finished" || text == "assessment_file_index_succeeded") {
            return assessmentFileIndexFinished;
        }
        throw FormatException("Unknown agent trigger type: " + text);
    }
    throw FormatException("Unknown agent trigger type: null");
}

AgentTriggerMessage AgentTriggerMessage::fromJson(const Json& json) {
    requireObject(json);
    AgentTriggerMessage message;
    message.content = optionalText(json, "content").value_or("");
    // Metadata that is missing or no object leaves the default empty object without an error,
    // whereas image_urls below throws when it holds something other than a list.
    if (const Json* metadata = json.findMember("metadata"); metadata && metadata->is_object()) {
        message.metadata = *metadata;
    }
    if (const Json* urls = presentMember(json, "image_urls")) {
        if (!urls->is_array()) throwWrongType(*urls, "List<dynamic>?", "image_urls");
        for (const Json& url : *urls) {
            if (url.is_string()) message.imageUrls.push_back(url.get<std::string>());
        }
    }
    message.agent = optionalText(json, "agent");
    message.label = optionalText(json, "label");
    return message;
}

Json AgentTriggerMessage::toJson() const {
    Json json = Json::object({{"content", content}});
    // The field can hold any JSON value, so one that is no object is left out along with an empty
    // one. Content is written even when empty.
    if (metadata.is_object() && !metadata.empty()) json["metadata"] = metadata;
    if (!imageUrls.empty()) json["image_urls"] = Json(imageUrls);
    if (agent && !agent->empty()) json["agent"] = *agent;
    return json;
}

// A label of blanks only counts as no label. displayTitle relies on this test before it
// dereferences the label.
bool AgentTriggerMessage::isServerOwned() const { return label && !trimWhitespace(*label).empty(); }

std::string AgentTriggerMessage::displayTitle() const {
    return isServerOwned() ? std::string(trimWhitespace(*label)) : content;
}

AgentSessionTrigger AgentSessionTrigger::fromJson(const Json& json) {
    requireObject(json);
    AgentSessionTrigger trigger;
    trigger.id = optionalText(json, "id").value_or("");
    const Json* type = json.findMember("type");
    // A missing key is passed on as JSON null, so it raises the same "Unknown agent trigger type:
    // null" as an explicit null; the state is treated likewise.
    trigger.type = AgentTriggerType::fromJson(type ? *type : Json());
    const Json* state = json.findMember("state");
    trigger.state = AgentTriggerState::fromJson(state ? *state : Json());
    // A message that is missing or no object leaves an empty one, but a bad member inside an
    // object still throws and fails the record.
    if (const Json* message = json.findMember("message"); message && message->is_object()) {
        trigger.message = AgentTriggerMessage::fromJson(*message);
    }
    trigger.createdAt = parseRequiredDateTime(json, "created_at");
    trigger.updatedAt = parseRequiredDateTime(json, "updated_at");
    trigger.runAt = parseOptionalDateTime(json.findMember("run_at"));
    trigger.assessmentUid = optionalText(json, "assessment_uid");
    trigger.filesTotal = optionalInt(json, "files_total").value_or(0);
    trigger.filesFinished = optionalInt(json, "files_finished").value_or(0);
    trigger.filesTimedOut = optionalInt(json, "files_timed_out").value_or(0);
    trigger.waitUntil = parseOptionalDateTime(json.findMember("wait_until"));
    trigger.lastError = optionalText(json, "last_error");
    return trigger;
}

std::string_view AgentTriggerUpdateAction::wireValue() const {
    switch (v_) {
        case pause: return "pause";
        case resume: return "resume";
        case update: return "update";
        case runNow: return "run_now";
    }
    // Reached only when the stored value is none of the four enumerators, for instance after a
    // cast.
    return "update";
}

// The braces fill the fields in declaration order (type, message, delay), so reordering the
// struct's fields means changing both factories.
AgentTriggerCreateRequest AgentTriggerCreateRequest::delayed(AgentTriggerDelay delay, AgentTriggerMessage message) {
    return {AgentTriggerType::delay, std::move(message), delay};
}

AgentTriggerCreateRequest AgentTriggerCreateRequest::assessmentFileIndexFinished(AgentTriggerMessage message) {
    return {AgentTriggerType::assessmentFileIndexFinished, std::move(message), std::nullopt};
}

// The id comes from the caller and is not kept in the request, so writing the same request twice
// with one id gives the same body. The delay is written whenever it is set, whatever the type; the
// two factories are what tie it to delay triggers.
Json AgentTriggerCreateRequest::toJson(const std::string& resolvedRequestId) const {
    Json json = Json::object({{"request_id", resolvedRequestId}, {"type", std::string(type.wireValue())}});
    if (delay) json["delay"] = delay->toJson();
    json["message"] = message.toJson();
    return json;
}

// An unset message or delay leaves its key out rather than writing null.
Json AgentTriggerUpdateRequest::toJson() const {
    Json json = Json::object({{"action", std::string(action.wireValue())}});
    if (message) json["message"] = message->toJson();
    if (delay) json["delay"] = delay->toJson();
    return json;
}

}  // namespace vondi
