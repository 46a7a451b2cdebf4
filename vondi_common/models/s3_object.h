#pragma once

#include "vondi_common/models/skeleton_model.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

// A stored object: bucket and key, with what the store knows about it.
class S3Object : public BaseModel {
public:
    std::string bucket;
    std::string key;
    std::optional<std::string> url;
    std::optional<std::string> contentType;
    std::optional<std::string> fileHash;
    std::optional<std::string> sourceFileId;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> totalPages;
    std::optional<std::int64_t> pageIndex;
    // The records that own the object; passed to the store when a preview
    // address is asked for, never part of the JSON.
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::optional<std::string> reportId;

    S3Object() = default;
    S3Object(std::string id, std::string bucket, std::string key)
        : BaseModel(std::move(id)), bucket(std::move(bucket)), key(std::move(key)) {}

    // Null, a missing or null "id" or "key", or an empty bucket raise
    // ArgumentError; a missing or null "bucket" takes Config::bucket().
    static S3Object fromJson(const Json& json);

    AnyMap toMap() const override;
    Json toJson() const override;
};

}  // namespace vondi
