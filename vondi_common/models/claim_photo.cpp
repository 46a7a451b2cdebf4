/*
 * Converts an evidence photo between its JSON form, its fields and a generic map. Reading is
 * strict about most types but tolerant about metadata, which may arrive as an object or as text
 * holding one. Both writers start from the base class's output and add the photo's own fields.
 * toJson turns the metadata back into text, while toMap passes it on as a structured value.
 */
#include "vondi_common/models/claim_photo.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <vector>

namespace vondi {

namespace {

// A number, or text holding one; text that is not a number gives none.
Json readMetadata(const Json& json) {
    // Every path returns an object, which keeps the rule stated for the metadata field: a list or
    // a number gives {}, just like a missing member.
    const Json* value = presentMember(json, "metadata");
    if (!value) return Json::object();
    if (value->is_object()) return *value;
    if (value->is_string()) return readJsonObjectText(value->get_ref<const std::string&>());
    return Json::object();
}

}  // namespace

Json readJsonObjectText(std::string_view text) {
    // Deep enough for any real details.
    std::optional<Json> parsed = parseBoundedJson(text, 256, 20000);
    // The presence test must come first, as it guards the dereference. Text such as [1] parses but
    // is no object, so it gives {}.
    return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
}

ClaimPhoto ClaimPhoto::fromJson(const Json& json) {
    // Stays in force until the return, so it also covers the nested read of s3Object.
    ReadDepthGuard guard;
    requireObject(json);
    ClaimPhoto photo(optionalText(json, "id").value_or(""));
    photo.metadata = readMetadata(json);
    photo.name = optionalText(json, "name");
    photo.description = optionalText(json, "description");
    photo.userFeedback = optionalText(json, "userFeedback");
    if (const Json* object = presentMember(json, "s3Object")) {
        // Unlike metadata, a stored object of the wrong type is an error and is not dropped.
        if (!object->is_object()) throwWrongType(*object, "Map<String, dynamic>?", "s3Object");
        photo.s3Object = S3Object::fromJson(*object);
    }
    photo.isRelevant = optionalBool(json, "isRelevant");
    photo.qualityScore = lenientDouble(json, "qualityScore");
    photo.relevanceScore = lenientDouble(json, "relevanceScore");
    // Without a status text the value set at construction stays.
    if (auto status = optionalText(json, "status")) photo.status = ProcessingStatus::fromString(status);
    photo.errorMessage = optionalText(json, "errorMessage");
    photo.createdAt = optionalDateTime(json, "createdAt");
    photo.updatedAt = optionalDateTime(json, "updatedAt");
    photo.deletedAt = optionalDateTime(json, "deletedAt");
    return photo;
}

// Fields without a value are left out, not written as null.
Json ClaimPhoto::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    if (name) json["name"] = *name;
    if (description) json["description"] = *description;
    if (s3Object) json["s3Object"] = s3Object->toJson();
    if (userFeedback) json["userFeedback"] = *userFeedback;
    if (isRelevant) json["isRelevant"] = *isRelevant;
    if (qualityScore) json["qualityScore"] = *qualityScore;
    if (relevanceScore) json["relevanceScore"] = *relevanceScore;
    // The backend keeps the metadata as text.
    if (metadata.is_object() && !metadata.empty()) {
        // Indent -1 gives a single line. The replace handler swaps invalid UTF-8 for a replacement
        // character, where the default handler would throw.
        json["metadata"] = metadata.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return json;
}

AnyMap ClaimPhoto::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("name", name);
    map.set("description", description);
    map.set("s3Object", s3Object);
    map.set("userFeedback", userFeedback);
    map.set("isRelevant", isRelevant);
    map.set("qualityScore", qualityScore);
    map.set("relevanceScore", relevanceScore);
    map.set("metadata", AnyValue::fromJson(metadata));
    return map;
}

// For the key "claims/7/roof.jpg" the last slash is at 8, so the result is "roof.jpg". A key with
// no slash is returned whole, and one ending in a slash gives an empty text.
std::string ClaimPhoto::displayName() const {
    if (name) return *name;
    if (s3Object) {
        const std::string& key = s3Object->key;
        const std::size_t slash = key.rfind('/');
        return slash == std::string::npos ? key : key.substr(slash + 1);
    }
    return "Evidence Photo";
}

}  // namespace vondi
