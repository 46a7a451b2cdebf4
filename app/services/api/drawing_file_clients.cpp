#include "app/services/api/drawing_file_clients.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/server_path.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

using vondi::apiUrl;
using vondi::HttpClientWrapper;
using vondi::numberOrZero;
using vondi::optionalBool;
using vondi::optionalDouble;
using vondi::requireObject;

CadDrawingSheet CadDrawingSheet::fromJson(const Json& json) {
    requireObject(json);
    CadDrawingSheet out;
    out.page = vondi::optionalTruncatedInt(json, "page").value_or(0);
    out.name = textOrEmpty(json, "name");
    out.centerX = numberOrZero(json, "centerX");
    out.centerY = numberOrZero(json, "centerY");
    out.viewWidth = numberOrZero(json, "viewWidth");
    out.viewHeight = numberOrZero(json, "viewHeight");
    out.paperWidthMm = optionalDouble(json, "paperWidthMm");
    out.paperHeightMm = optionalDouble(json, "paperHeightMm");
    out.scaleDenominator = optionalDouble(json, "scaleDenominator");
    checkLists(json, {"frozenLayers"});
    out.frozenLayers = textElements(json, "frozenLayers");
    return out;
}

Json CadDrawingSheet::toJson() const {
    Json out = Json::object({{"page", page},
                             {"name", name},
                             {"centerX", centerX},
                             {"centerY", centerY},
                             {"viewWidth", viewWidth},
                             {"viewHeight", viewHeight}});
    vondi::putIfSet(out, "paperWidthMm", paperWidthMm);
    vondi::putIfSet(out, "paperHeightMm", paperHeightMm);
    vondi::putIfSet(out, "scaleDenominator", scaleDenominator);
    if (!frozenLayers.empty()) out["frozenLayers"] = Json(frozenLayers);
    return out;
}

CadDrawingLayer CadDrawingLayer::fromJson(const Json& json) {
    requireObject(json);
    CadDrawingLayer out;
    out.name = textOrEmpty(json, "name");
    out.entityCount = vondi::optionalTruncatedInt(json, "entityCount").value_or(0);
    out.plots = optionalBool(json, "plots").value_or(true);
    out.colorIndex = vondi::optionalTruncatedInt(json, "colorIndex").value_or(0);
    out.locked = optionalBool(json, "locked").value_or(false);
    return out;
}

Json CadDrawingLayer::toJson() const {
    return Json::object(
        {{"name", name}, {"entityCount", entityCount}, {"plots", plots}, {"colorIndex", colorIndex}, {"locked", locked}});
}

std::string CadDrawing::dxfUrl() const {
    const std::vector<std::string> segments = serverPathSegments(dxfPath);
    if (!segments.empty()) return apiUrl(segments);
    std::string base = vondi::Config::goRestUrl();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/go-api";
}

CadDrawing CadDrawing::fromJson(const Json& json) {
    requireObject(json);
    CadDrawing out;
    out.id = textOrEmpty(json, "id");
    out.name = textOrEmpty(json, "name");
    out.dxfPath = textOrEmpty(json, "dxfPath");
    out.dxfBytes = vondi::optionalTruncatedInt(json, "dxfBytes").value_or(0);
    out.sheets = vondi::readObjectListSkipping(json, "sheets", CadDrawingSheet::fromJson);
    out.layers = vondi::readObjectListSkipping(json, "layers", CadDrawingLayer::fromJson);
    checkTexts(json, {"units"});
    checkNumbers(json, {"millimetresPerUnit"});
    return out;
}

MsgAttachment MsgAttachment::fromJson(const Json& json) {
    requireObject(json);
    return {textOrEmpty(json, "name"), textOrEmpty(json, "contentType"), vondi::optionalInt(json, "size").value_or(0)};
}

MsgPreview MsgPreview::fromJson(const Json& json) {
    requireObject(json);
    MsgPreview out;
    out.subject = textOrEmpty(json, "subject");
    out.from = textOrEmpty(json, "from");
    out.to = textOrEmpty(json, "to");
    out.cc = textOrEmpty(json, "cc");
    out.date = textOrEmpty(json, "date");
    out.body = textOrEmpty(json, "body");
    if (auto format = vondi::optionalText(json, "bodyFormat")) out.bodyFormat = std::move(*format);
    const Json* attachments = json.findMember("attachments");
    if (attachments && attachments->is_array()) {
        for (const Json& element : *attachments) {
            if (element.is_object()) out.attachments.push_back(MsgAttachment::fromJson(element));
        }
    }
    return out;
}

Json ComponentFiling::toJson() const {
    Json out = Json::object({{"pageNumber", pageNumber}, {"keys", Json(keys)}, {"name", name}, {"kind", "wall"}});
    if (!mark.empty()) out["mark"] = mark;
    if (!lineItemIds.empty()) out["lineItemIds"] = Json(lineItemIds);
    out["nature"] = nature.toJson();
    if (heightMM) out["z"] = Json::object({{"heightMM", *heightMM}, {"basis", "person"}});
    return out;
}

ComponentFilingResult ComponentFilingResult::fromJson(const Json& json) {
    requireObject(json);
    ComponentFilingResult out;
    out.success = optionalBool(json, "success").value_or(false);
    out.filed = vondi::readObjectList(json, "filed", FiledComponent::fromJson);
    out.alreadyFiled = vondi::readObjectList(json, "alreadyFiled", FiledComponent::fromJson);
    out.message = textOrEmpty(json, "message");
    return out;
}

TakeoffTypes TakeoffTypes::fromJson(const Json& json) {
    requireObject(json);
    vondi::requiredText(json, "assessmentId");
    TakeoffTypes out;
    out.types = vondi::readObjectList(json, "types", TakeoffType::fromJson);
    out.message = textOrEmpty(json, "message");
    return out;
}

TakeoffLineItemChange TakeoffLineItemChange::fromJson(const Json& json) {
    requireObject(json);
    TakeoffLineItemChange out;
    out.name = textOrEmpty(json, "name");
    out.unit = textOrEmpty(json, "unit");
    out.before = numberOrZero(json, "before");
    out.after = numberOrZero(json, "after");
    out.costBefore = numberOrZero(json, "costBefore");
    out.costAfter = numberOrZero(json, "costAfter");
    out.reason = textOrEmpty(json, "reason");
    checkTexts(json, {"lineItemId"});
    checkLists(json, {"markIds"});
    return out;
}

TakeoffUpdateResult TakeoffUpdateResult::fromJson(const Json& json) {
    requireObject(json);
    TakeoffUpdateResult out;
    out.changes = vondi::readObjectListSkipping(json, "changes", TakeoffLineItemChange::fromJson);
    out.sentToOxa = vondi::readObject(json, "sentToOxa", [](const Json& sent) {
        checkTexts(sent, {"sessionId"});
        checkLists(sent, {"markIds"});
        return TakeoffSentToOxa{textElements(sent, "markIds")};
    });
    out.unchanged = vondi::optionalTruncatedInt(json, "unchanged").value_or(0);
    return out;
}

CadDrawingsApi::CadDrawingsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<CadDrawing> CadDrawingsApi::getDrawing(std::string fileId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessment-files", fileId, "cad-drawing"}),
                                    {.operationName = "getCadDrawing"});
    co_return CadDrawing::fromJson(replyObject(reply));
}

MsgPreviewApi::MsgPreviewApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<MsgPreview> MsgPreviewApi::getPreview(std::string assessmentId, std::string fileId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessments", assessmentId, "files", fileId, "msg-preview"}),
                                    {.operationName = "getMsgPreview"});
    co_return MsgPreview::fromJson(replyObject(reply));
}

DrawingComponentsApi::DrawingComponentsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<ComponentFilingResult> DrawingComponentsApi::fileComponents(std::string assessmentId,
                                                                           std::string fileId,
                                                                           ComponentFiling filing) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"assessments", assessmentId, "files", fileId, "components"}),
                                     {.body = filing.toJson(), .operationName = "fileDrawingComponents"});
    co_return ComponentFilingResult::fromJson(replyObject(reply));
}

engine::Future<TakeoffTypes> DrawingComponentsApi::takeoffTypes(std::string assessmentId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessments", assessmentId, "takeoff-types"}),
                                    {.operationName = "listTakeoffTypes"});
    co_return TakeoffTypes::fromJson(replyObject(reply));
}

TakeoffApi::TakeoffApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<TakeoffUpdateResult> TakeoffApi::update(std::string assessmentId, std::string fileId) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"assessments", assessmentId, "takeoff", "update"}),
                                     {.body = Json::object({{"fileId", fileId}}), .operationName = "updateTakeoff"});
    co_return TakeoffUpdateResult::fromJson(replyObject(reply));
}

}  // namespace quillory
