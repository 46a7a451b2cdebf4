#include "app/services/api/line_item_group_summary_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::optionalBool;
using vondi::optionalDouble;
using vondi::optionalInt;
using vondi::optionalText;

GroupChildSummary GroupChildSummary::fromJson(const Json& json) {
    vondi::requireObject(json);
    GroupChildSummary child;
    child.id = optionalText(json, "id").value_or("");
    child.name = optionalText(json, "name").value_or("");
    child.quantity = optionalDouble(json, "quantity");
    child.unit = optionalText(json, "unit").value_or("");
    child.total = optionalDouble(json, "total").value_or(0);
    child.share = optionalDouble(json, "share").value_or(0);
    child.openCount = optionalInt(json, "openCount").value_or(0);
    child.warningCount = optionalInt(json, "warningCount").value_or(0);
    child.evidenceCount = optionalInt(json, "evidenceCount").value_or(0);
    child.locked = optionalBool(json, "locked").value_or(false);
    return child;
}

GroupSheetEvidence GroupSheetEvidence::fromJson(const Json& json) {
    vondi::requireObject(json);
    GroupSheetEvidence sheet;
    sheet.fileId = optionalText(json, "fileId").value_or("");
    sheet.page = optionalInt(json, "page").value_or(0);
    sheet.label = optionalText(json, "label").value_or("");
    sheet.markCount = optionalInt(json, "markCount").value_or(0);
    return sheet;
}

GroupAssumption GroupAssumption::fromJson(const Json& json) {
    vondi::requireObject(json);
    GroupAssumption assumption;
    assumption.text = optionalText(json, "text").value_or("");
    if (const Json* ids = vondi::presentMember(json, "lineItemIds")) {
        if (!ids->is_array()) vondi::throwWrongType(*ids, "List<dynamic>?", "lineItemIds");
        for (const Json& id : *ids) {
            if (id.is_string()) assumption.lineItemIds.push_back(id.get<std::string>());
        }
    }
    return assumption;
}

LineItemGroupSummary LineItemGroupSummary::fromJson(const Json& json) {
    vondi::requireObject(json);
    LineItemGroupSummary summary;
    summary.children = memberList(json, "children", ListStyle::lenient, GroupChildSummary::fromJson);
    if (const Json* evidence = vondi::presentMember(json, "evidence")) {
        if (!evidence->is_object()) vondi::throwWrongType(*evidence, "Map<String, dynamic>?", "evidence");
        summary.sheets = memberList(*evidence, "sheets", ListStyle::lenient, GroupSheetEvidence::fromJson);
    }
    summary.assumptions = memberList(json, "assumptions", ListStyle::lenient, GroupAssumption::fromJson);
    return summary;
}

LineItemGroupSummaryApi::LineItemGroupSummaryApi(std::shared_ptr<vondi::HttpClientWrapper> http)
    : http_(std::move(http)) {}

engine::Future<LineItemGroupSummary> LineItemGroupSummaryApi::get(std::string assessmentId, std::string lineItemId) {
    auto http = http_;
    auto url = vondi::apiUrl({"assessments", assessmentId, "line-items", lineItemId, "summary"});
    auto reply = co_await http->get(url, {.operationName = "getLineItemGroupSummary"});
    co_return LineItemGroupSummary::fromJson(replyObject(reply));
}

}  // namespace quillory
