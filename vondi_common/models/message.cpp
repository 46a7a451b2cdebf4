#include "vondi_common/models/message.h"

#include "vondi_common/models/json_read.h"

#include <stdexcept>

namespace vondi {

namespace {

// Metadata packed into a text is free data of a small object: deeper nesting
// or a huge object is taken as unreadable rather than risk the stack or
// memory.
std::optional<Json> parseMetadataText(const std::string& text) { return parseBoundedJson(text, 32, 10000); }

Json readMessageMetadata(const Json& json) {
    const Json* value = presentMember(json, "metadata");
    if (!value) return Json::object();
    if (value->is_object()) return *value;
    if (value->is_string()) {
        std::optional<Json> parsed = parseMetadataText(value->get_ref<const std::string&>());
        if (parsed && parsed->is_object()) return std::move(*parsed);
    }
    return Json::object();
}

}  // namespace

MessagePtr Message::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json, "Message");
    auto message = std::make_shared<Message>(requiredText(json, "id"));
    Message& m = *message;
    m.content = optionalText(json, "content").value_or("");
    m.sender = optionalText(json, "sender").value_or("");
    m.messageType = optionalText(json, "messageType");
    m.audience = optionalText(json, "audience");
    if (const Json* options = presentMember(json, "options")) {
        if (!options->is_array()) throwWrongType(*options, "List<dynamic>?", "options");
        for (const Json& option : *options) {
            if (option.is_string()) m.options.push_back(option.get<std::string>());
        }
    }
    m.multiSelect = optionalBool(json, "multiSelect").value_or(false);
    m.resolution = optionalText(json, "resolution");
    m.answersQuestionId = optionalText(json, "answersQuestionId");
    if (!m.answersQuestionId) {
        if (const Json* question = presentMember(json, "answersQuestion")) {
            if (!question->is_object()) throwWrongType(*question, "Map<String, dynamic>?", "answersQuestion");
            m.answersQuestionId = optionalText(*question, "id");
        }
    }
    m.photoIds = optionalTextList(json, "photoIds").value_or(std::vector<std::string>{});
    m.metadata = readMessageMetadata(json);
    m.lineItemId = optionalText(json, "lineItemId");
    m.lineItemName = optionalText(json, "lineItemName");
    m.createdAt = optionalDateTime(json, "createdAt");
    m.updatedAt = optionalDateTime(json, "updatedAt");
    m.deletedAt = optionalDateTime(json, "deletedAt");
    return message;
}

Json Message::toJson() const {
    Json json = BaseModel::toJson();
    json["content"] = content;
    json["sender"] = sender;
    if (messageType) json["messageType"] = *messageType;
    if (audience) json["audience"] = *audience;
    if (resolution) json["resolution"] = *resolution;
    if (!options.empty()) json["options"] = options;
    if (multiSelect) json["multiSelect"] = true;
    if (answersQuestionId) json["answersQuestion"] = Json{{"id", *answersQuestionId}};
    if (!photoIds.empty()) json["photoIds"] = photoIds;
    if (metadata.is_object() && !metadata.empty()) {
        json["metadata"] = metadata.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return json;
}

AnyMap Message::toMap() const {
    AnyMap map = BaseModel::toMap();
    map.set("content", content);
    map.set("sender", sender);
    map.set("messageType", messageType);
    map.set("audience", audience);
    map.set("options", options);
    map.set("multiSelect", multiSelect);
    map.set("resolution", resolution);
    map.set("answersQuestionId", answersQuestionId);
    map.set("photoIds", photoIds);
    map.set("metadata", AnyValue::fromJson(metadata));
    return map;
}

}  // namespace vondi
