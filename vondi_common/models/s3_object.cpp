#include "vondi_common/models/s3_object.h"

#include "vondi_common/config/config.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

S3Object S3Object::fromJson(const Json& json) {
    if (json.is_null()) throw ArgumentError("S3Object JSON cannot be null");
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    if (!presentMember(json, "id")) throw ArgumentError("S3Object id cannot be null. Received JSON: " + json.dump());
    if (!presentMember(json, "key")) throw ArgumentError("S3Object key cannot be null. Received JSON: " + json.dump());
    const std::optional<std::string> received = optionalText(json, "bucket");
    std::string bucket = received ? *received : Config::bucket();
    if (bucket.empty()) {
        throw ArgumentError("S3Object bucket cannot be null or empty. Database bucket: " +
                            (received ? "\"" + *received + "\"" : std::string("null")) +
                            ", configured bucket: \"" + Config::bucket() + "\"");
    }
    S3Object object(requiredText(json, "id"), std::move(bucket), requiredText(json, "key"));
    object.url = optionalText(json, "url");
    object.contentType = optionalText(json, "contentType");
    object.fileHash = optionalText(json, "fileHash");
    object.sourceFileId = optionalText(json, "sourceFileId");
    object.size = optionalInt(json, "size");
    object.totalPages = optionalInt(json, "totalPages");
    object.pageIndex = optionalInt(json, "pageIndex");
    object.createdAt = optionalDateTime(json, "createdAt");
    object.updatedAt = optionalDateTime(json, "updatedAt");
    object.deletedAt = optionalDateTime(json, "deletedAt");
    return object;
}

AnyMap S3Object::toMap() const {
    AnyMap map;
    map.set("id", id);
    map.set("bucket", bucket);
    map.set("key", key);
    if (url) map.set("url", *url);
    if (contentType) map.set("contentType", *contentType);
    if (fileHash) map.set("fileHash", *fileHash);
    if (size) map.set("size", *size);
    if (totalPages) map.set("totalPages", *totalPages);
    if (sourceFileId) map.set("sourceFileId", *sourceFileId);
    if (pageIndex) map.set("pageIndex", *pageIndex);
    if (createdAt) map.set("createdAt", *createdAt);
    if (updatedAt) map.set("updatedAt", *updatedAt);
    if (deletedAt) map.set("deletedAt", *deletedAt);
    return map;
}

Json S3Object::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["bucket"] = bucket;
    json["key"] = key;
    if (url) json["url"] = *url;
    if (contentType) json["contentType"] = *contentType;
    if (fileHash) json["fileHash"] = *fileHash;
    if (size) json["size"] = *size;
    if (totalPages) json["totalPages"] = *totalPages;
    if (sourceFileId) json["sourceFileId"] = *sourceFileId;
    if (pageIndex) json["pageIndex"] = *pageIndex;
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

}  // namespace vondi
