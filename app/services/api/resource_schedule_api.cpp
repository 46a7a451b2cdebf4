#include "app/services/api/resource_schedule_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::HttpClientWrapper;

MaterialSchedule MaterialSchedule::fromJson(const Json& json) {
    vondi::requireObject(json);
    MaterialSchedule out;
    out.groups = vondi::readObjectListSkipping(json, "groups", vondi::MaterialListGroup::fromJson);
    out.materialCost = vondi::numberOrZero(json, "materialCost");
    out.findings = vondi::readObjectListSkipping(json, "findings", [](const Json& finding) { return finding; });
    out.merchants = vondi::readObjectListSkipping(json, "merchants", vondi::MaterialMerchant::fromJson);
    checkNumbers(json, {"groupCost", "costDelta"});
    return out;
}

ResourceScheduleApi::ResourceScheduleApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<MaterialSchedule> ResourceScheduleApi::material(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "resource-schedule"}, {{"kind", "material"}});
    HttpResponse reply = co_await http->get(url, {.operationName = "getAssessmentMaterialSchedule"});
    co_return MaterialSchedule::fromJson(replyObject(reply));
}

engine::Future<vondi::LabourSummary> ResourceScheduleApi::labour(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "resource-schedule"}, {{"kind", "labour"}});
    HttpResponse reply = co_await http->get(url, {.operationName = "getAssessmentLabourSummary"});
    co_return vondi::LabourSummary::fromJson(replyObject(reply));
}

}  // namespace quillory
