#include "vondi_common/models/integrations/export_links.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

AssessmentExportLink AssessmentExportLink::fromJson(const Json& json) {
    requireObject(json, "AssessmentExportLink");
    AssessmentExportLink link{requiredText(json, "integrationId"), requiredText(json, "instanceId")};
    (void)requiredText(json, "recordId");
    (void)optionalText(json, "recordNumber");
    (void)optionalText(json, "linkedAt");
    return link;
}

std::vector<AssessmentExportLink> assessmentExportLinksFromReply(const Json& reply) {
    requireObject(reply, "AssessmentExportLinks");
    return readObjectList(reply, "links", AssessmentExportLink::fromJson);
}

FergusExportLink FergusExportLink::fromJson(const Json& json) {
    requireObject(json, "FergusExportLink");
    FergusExportLink link;
    if (const auto jobId = optionalTruncatedInt(json, "jobId"); jobId && *jobId > 0) link.jobId = jobId;
    link.jobNumber = nonEmptyText(json, "jobNumber");
    link.quoteEditable = optionalBool(json, "quoteEditable").value_or(false);
    (void)optionalDouble(json, "quoteId");
    return link;
}

}  // namespace vondi
