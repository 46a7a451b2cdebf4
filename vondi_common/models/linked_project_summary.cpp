#include "vondi_common/models/linked_project_summary.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"

namespace vondi {

LinkedProjectSummary LinkedProjectSummary::fromJson(const Json& json) {
    requireObject(json);
    LinkedProjectSummary summary;
    summary.id = optionalText(json, "id").value_or(std::string{});
    summary.name = optionalText(json, "name").value_or(std::string{});
    summary.status = optionalText(json, "status").value_or(std::string{});
    summary.description = optionalText(json, "description");
    summary.category = optionalText(json, "category");
    summary.commencementDate = optionalDateTime(json, "commencementDate");
    summary.contractCompletionDate = optionalDateTime(json, "contractCompletionDate");
    // The caller sends updatedAt back as a concurrency token; a filled-in
    // reading time will not match the service's, which the service reports.
    summary.createdAt = optionalDateTime(json, "createdAt").value_or(DateTime::now());
    summary.updatedAt = optionalDateTime(json, "updatedAt").value_or(DateTime::now());
    return summary;
}

Json LinkedProjectSummary::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    if (description) json["description"] = *description;
    if (category) json["category"] = *category;
    json["status"] = status;
    if (commencementDate) json["commencementDate"] = *SkeletonModel::formatDateTime(commencementDate);
    if (contractCompletionDate) {
        json["contractCompletionDate"] = *SkeletonModel::formatDateTime(contractCompletionDate);
    }
    json["createdAt"] = *SkeletonModel::formatDateTime(createdAt);
    json["updatedAt"] = *SkeletonModel::formatDateTime(updatedAt);
    return json;
}

}  // namespace vondi
