/*
 * Builds the requests about an assessment's files and turns their replies into typed records. A
 * call makes its URL with apiUrl, awaits the shared HTTP client and passes the reply through
 * replyObject to a fromJson reader; the file list takes that path through decodeOffLoop, and the
 * take-off schedule is read straight from the body text. A section edit travels outwards through
 * nested toJson methods and comes back as rows that the result type counts on demand. Several
 * readers also check members they do not keep, so a record is checked more widely than it is
 * stored.
 */
#include "app/services/api/assessment_files_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <chrono>

namespace quillory {

using vondi::apiUrl;
using vondi::HttpClientWrapper;

// Both lists are read leniently, so an element that is not an object is skipped and the rest still
// load: images of [{...}, 3] gives one image. An absent or null list leaves its vector empty.
AssessmentFilesData AssessmentFilesData::fromJson(const Json& json) {
    vondi::requireObject(json);
    AssessmentFilesData out;
    out.images = memberList(json, "images", ListStyle::lenient, vondi::AssessmentImage::fromJson);
    out.files = memberList(json, "files", ListStyle::lenient, vondi::AssessmentFile::fromJson);
    return out;
}

TakeoffReportResult TakeoffReportResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    TakeoffReportResult out;
    out.id = vondi::requiredText(json, "id");
    // Assigned only when the reply has a name, so that the default "Take-off" of the struct
    // survives otherwise.
    if (auto name = vondi::optionalText(json, "name")) out.name = std::move(*name);
    out.pages = vondi::optionalTruncatedInt(json, "pages").value_or(0);
    out.marks = vondi::optionalTruncatedInt(json, "marks").value_or(0);
    // "layers" and "replaced" have no field in the result; these two calls are made for their
    // check alone.
    checkNumbers(json, {"layers"});
    checkBools(json, {"replaced"});
    return out;
}

// The two forms exclude each other. One annotation id is enough to drop kind and mark: a selector
// with kind "wall" and annotationIds {"a1"} sends just {"annotationIds": ["a1"]}.
Json ComponentSectionSelector::toJson() const {
    if (isType()) return Json::object({{"kind", kind}, {"mark", mark}});
    return Json::object({{"annotationIds", Json(annotationIds)}});
}

namespace {

// The "z" of an edit: height and base when given, with their basis and reason.
Json verticalExtentJson(const std::optional<double>& heightMM, const std::optional<double>& baseMM,
                        const std::string& basis, const std::string& reason) {
    // A height or base that was not given is left out rather than sent as 0, so a real 0 can still
    // be told from "unchanged". The basis is written in either case.
    Json z = Json::object();
    if (heightMM) z["heightMM"] = *heightMM;
    if (baseMM) z["baseMM"] = *baseMM;
    z["basis"] = basis;
    if (!reason.empty()) z["reason"] = reason;
    return z;
}

}  // namespace

// "z" is present even when neither height nor base is set; it then holds the basis and, if there
// is one, the reason.
Json ComponentOpeningEdit::toJson(const std::string& basis, const std::string& reason) const {
    return Json::object({{"annotationId", annotationId}, {"z", verticalExtentJson(heightMM, baseMM, basis, reason)}});
}

// The previous and current amounts are checked but not stored, since the callers here only count
// rows by kind and status.
RederivedRow RederivedRow::fromJson(const Json& json) {
    vondi::requireObject(json);
    checkNumbers(json, {"previous", "current"});
    return {textOrEmpty(json, "kind"), textOrEmpty(json, "status")};
}

namespace {

int countRows(const std::vector<RederivedRow>& rows, std::string_view kind, std::string_view status) {
    int n = 0;
    // The comparison gives 0 or 1, which is added up. Both texts must match exactly, letter case
    // included: of LINE_ITEM/UPDATED, LINE_ITEM/LOCKED and LINE_ITEM/UPDATED, asking for LINE_ITEM
    // and UPDATED gives 2.
    for (const RederivedRow& row : rows) n += row.kind == kind && row.status == status;
    return n;
}

}  // namespace

// These three totals are worked out from rederived at each call, so they follow any change to that
// vector. A row with another kind or status stays in the vector but enters none of them.
int ComponentSectionEditResult::rowsMoved() const { return countRows(rederived, "DERIVED_MEASUREMENT", "UPDATED"); }
int ComponentSectionEditResult::lineItemsMoved() const { return countRows(rederived, "LINE_ITEM", "UPDATED"); }
int ComponentSectionEditResult::lineItemsLocked() const { return countRows(rederived, "LINE_ITEM", "LOCKED"); }

ComponentSectionEditResult ComponentSectionEditResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    ComponentSectionEditResult out;
    out.updated = vondi::optionalTruncatedInt(json, "updated").value_or(0);
    // Runs before the reads below because the loop over notRederived walks its value without
    // testing that it is a list.
    checkLists(json, {"skippedOverrides", "notRederived"});
    out.skippedOverrides = textElements(json, "skippedOverrides");
    out.rederived = memberList(json, "rederived", ListStyle::lenient, RederivedRow::fromJson);
    if (const Json* rows = vondi::presentMember(json, "notRederived")) {
        for (const Json& row : *rows) {
            if (!row.is_object()) continue;
            // An "item" that is not text falls back like a blank one.
            const Json* item = row.findMember("item");
            // Trimming serves the test only; the text is stored with its spaces. An item of " Door
            // " is kept as it is, while "  " gives way to the measurementUid. Each object row adds
            // exactly one entry, so the size of notRederived equals the number of object rows.
            if (item && item->is_string() && !vondi::trimWhitespace(item->stringRef()).empty()) {
                out.notRederived.push_back(item->stringRef());
            } else {
                out.notRederived.push_back(textOrEmpty(row, "measurementUid"));
            }
        }
    }
    return out;
}

// "totalM2" decides whether there is a face at all, so it is read before anything else. The other
// members fall back to zero, none or false, and a face lacking them is still returned.
std::optional<TwinFace> TwinFace::fromEvent(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto total = vondi::optionalDouble(value, "totalM2");
    if (!total) return std::nullopt;
    TwinFace face;
    face.baseZ = vondi::numberOrZero(value, "baseZ");
    face.topZ = vondi::numberOrZero(value, "topZ");
    face.totalM2 = *total;
    face.grossM2 = vondi::optionalDouble(value, "grossM2");
    // The value is handed on whatever its kind, so what counts as a list of openings is decided in
    // listFromEvent alone.
    if (const Json* openings = value.findMember("openings")) face.openings = TwinFaceOpening::listFromEvent(*openings);
    face.topZWitness = vondi::optionalText(value, "topZWitness");
    face.provisional = memberIsTrue(value, "provisional");
    // The basis of the top height is checked but has no field in TwinFace.
    checkTexts(value, {"topZBasis"});
    return face;
}

// Writes only what was set, at the same level as the selector's keys. A height of 2700 for kind
// "wall", mark "W1", with no reason, gives {"kind": "wall", "mark": "W1", "z": {"heightMM": 2700,
// "basis": "person"}}.
Json ComponentSectionEdit::toJson() const {
    // The selector's object is the start of the body, so this must come first: a later assignment
    // would replace the members already added.
    Json body = selector ? selector->toJson() : Json::object();
    if (!openings.empty()) {
        Json list = Json::array();
        // Each opening repeats the reason of the whole edit inside its own "z", next to the basis
        // "person".
        for (const ComponentOpeningEdit& opening : openings) list.push_back(opening.toJson("person", reason));
        body["openings"] = std::move(list);
    }
    if (widthMm) body["widthMM"] = *widthMm;
    if (layers) body["layers"] = vondi::toJsonList(*layers);
    // This basis speaks for width and layers only. Height and base carry theirs inside "z", and
    // openings and frame do the same, so an edit of the height alone has no basis at the top
    // level.
    if (widthMm || layers) body["basis"] = "person";
    if (heightMm || baseMm) body["z"] = verticalExtentJson(heightMm, baseMm, "person", reason);
    if (nature) body["nature"] = nature->toJson();
    if (frame) {
        // In a frame, zero or less stands for "not given" and is left out: width 900 with depth 0
        // sends widthMM alone. A frame with nothing filled in is still sent, holding its basis.
        Json f = Json::object();
        if (frame->widthMm > 0) f["widthMM"] = frame->widthMm;
        if (frame->heightMm > 0) f["heightMM"] = frame->heightMm;
        if (frame->depthMm > 0) f["depthMM"] = frame->depthMm;
        if (frame->panels > 0) f["panels"] = frame->panels;
        if (!frame->frameLayer.empty()) f["frameLayer"] = frame->frameLayer;
        f["basis"] = "person";
        if (!reason.empty()) f["reason"] = reason;
        body["frame"] = std::move(f);
    }
    // Added even when nothing else is set, so an edit with only a reason is not an empty body.
    if (!reason.empty()) body["reason"] = reason;
    return body;
}

AssessmentFilesApi::AssessmentFilesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<AssessmentFilesData> AssessmentFilesApi::listAssessmentFiles(std::string assessmentId) const {
    // The client is copied into the coroutine's own frame and no member is read after the await,
    // so the request does not depend on this object outliving it. The other calls here do the
    // same.
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessments", assessmentId, "files"}));
    // A drawing set's reply carries every page's marks.
    co_return co_await decodeOffLoop(std::move(reply),
                                     [](const HttpResponse& r) { return AssessmentFilesData::fromJson(replyObject(r)); });
}

engine::Future<vondi::AssessmentFilePtr> AssessmentFilesApi::getFile(std::string fileId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessment-files", fileId}), {.operationName = "getAssessmentFile"});
    co_return vondi::AssessmentFile::fromJson(replyObject(reply));
}

// The fields become the request body as they are; nothing is checked or added here.
engine::Future<vondi::AssessmentFilePtr> AssessmentFilesApi::create(std::string assessmentId, Json fields) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"assessments", assessmentId, "files"}),
                                     {.body = std::move(fields), .operationName = "createAssessmentFile"});
    co_return vondi::AssessmentFile::fromJson(replyObject(reply));
}

// The reply's body is not read. The caller learns of a failure only through an exception from the
// await, and an empty id list is still posted, as [].
engine::Future<void> AssessmentFilesApi::attachExistingFiles(std::string assessmentId,
                                                             std::vector<std::string> fileIds) const {
    auto http = http_;
    co_await http->post(apiUrl({"assessments", assessmentId, "files", "attach"}),
                        {.body = Json::object({{"assessmentFileIds", Json(fileIds)}}),
                         .operationName = "attachExistingAssessmentFiles"});
}

// The thumbnail goes out as a nested object, {"thumbnail": {"id": ...}}, not as a bare id.
engine::Future<vondi::AssessmentFilePtr> AssessmentFilesApi::updateThumbnail(std::string fileId,
                                                                             std::string thumbnailObjectId) const {
    auto http = http_;
    const std::string url = apiUrl({"assessment-files", fileId, "thumbnail"});
    auto reply = co_await http->patch(url, Json::object({{"thumbnail", Json::object({{"id", thumbnailObjectId}})}}),
                                      {.operationName = "updateAssessmentFileThumbnail"});
    co_return vondi::AssessmentFile::fromJson(replyObject(reply));
}

// The tags are sent as one whole list; an empty vector goes out as [] and is not left out.
engine::Future<vondi::AssessmentFilePtr> AssessmentFilesApi::updateFileTags(std::string assessmentId, std::string fileId,
                                                                            std::vector<std::string> tags) const {
    auto http = http_;
    const std::string url = apiUrl({"assessments", assessmentId, "files", fileId, "tags"});
    auto reply = co_await http->patch(url, Json::object({{"tags", Json(tags)}}),
                                      {.operationName = "updateAssessmentFileTags"});
    co_return vondi::AssessmentFile::fromJson(replyObject(reply));
}

engine::Future<TakeoffSchedule> AssessmentFilesApi::fetchTakeoffSchedule(std::string assessmentId, std::string fileId,
                                                                         std::optional<std::int64_t> page) const {
    auto http = http_;
    vondi::QueryParameters query;
    // Without a page the query stays empty and the request names no page. The number is passed on
    // without a range check.
    if (page) query.emplace_back("page", std::to_string(*page));
    auto reply = co_await http->get(apiUrl({"assessments", assessmentId, "files", fileId, "takeoff"}, query),
                                    {.operationName = "fetchTakeoffSchedule"});
    // A drawing set's schedule is megabytes: its layers are read as the text is parsed.
    co_return TakeoffSchedule::fromText(reply.body, &vondi::HttpResponse::parseJsonWithList);
}

engine::Future<vondi::S3Object> AssessmentFilesApi::ensureCadPreview(std::string fileId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessment-files", fileId, "cad-preview"}),
                                    {.operationName = "ensureAssessmentFileCadPreview"});
    // Kept in a named local because preview below is a reference that may point into it; a
    // temporary would be gone before it is read.
    const Json object = replyObject(reply);
    const Json& preview = vondi::memberOrNull(object, "previewFile");
    // An absent or null "previewFile" ends here too, so the caller gets either an object's record
    // or an exception, never an empty one.
    if (!preview.is_object()) vondi::throwWrongType(preview, "Map<String, dynamic>", "previewFile");
    co_return vondi::S3Object::fromJson(preview);
}

engine::Future<TakeoffReportResult> AssessmentFilesApi::exportTakeoffReport(std::string assessmentId,
                                                                            std::string fileId) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"assessments", assessmentId, "files", fileId, "takeoff-report"}),
                                     {.body = Json::object({{"excludeLayers", Json::array()}}),
                                      .operationName = "exportTakeoffReport",
                                      .timeout = std::chrono::seconds(240)});
    co_return TakeoffReportResult::fromJson(replyObject(reply));
}

// The edit is not checked for content first: one with nothing set still sends a PATCH, with {} as
// its body.
engine::Future<ComponentSectionEditResult> AssessmentFilesApi::updateComponentSections(
    std::string assessmentId, ComponentSectionEdit edit) const {
    auto http = http_;
    auto reply = co_await http->patch(apiUrl({"assessments", assessmentId, "component-sections"}), edit.toJson(),
                                      {.operationName = "updateComponentSections"});
    co_return ComponentSectionEditResult::fromJson(replyObject(reply));
}

// Joins the two lists of the manifest by guid: first it gathers the guids linked to the mark, then
// it looks for a face with one of them. The order of the faces decides, not that of the links:
// with links to g2 then g1 and faces g1 then g2, the face of g1 is returned.
std::optional<TwinFace> AssessmentFilesApi::faceForMark(const Json& manifest, const std::string& markId) {
    requireReplyObject(manifest);
    std::vector<std::string> guids;
    const Json& links = vondi::memberOrNull(manifest, "links");
    // Links of another kind are passed over, which leaves guids empty, so that no face can match
    // and the result is none.
    if (links.is_array()) {
        for (const Json& link : links) {
            if (!link.is_object()) continue;
            const Json* mark = link.findMember("markId");
            const Json* guid = link.findMember("guid");
            if (mark && mark->is_string() && mark->stringRef() == markId && guid && guid->is_string()) {
                guids.push_back(guid->stringRef());
            }
        }
    }
    const Json& faces = vondi::memberOrNull(manifest, "faces");
    if (!faces.is_array()) return std::nullopt;
    for (const Json& face : faces) {
        if (!face.is_object()) continue;
        const Json* guid = face.findMember("guid");
        if (!guid || !guid->is_string()) continue;
        for (const std::string& wanted : guids) {
            // The first match ends the search even when fromEvent gives none, as it does for a
            // face without "totalM2"; later faces are not tried.
            if (guid->stringRef() == wanted) return TwinFace::fromEvent(face);
        }
    }
    return std::nullopt;
}

// A mark with no linked face gives an empty optional, while a reply that is not an object throws.
engine::Future<std::optional<TwinFace>> AssessmentFilesApi::fetchTwinFace(std::string assessmentId,
                                                                          std::string markId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"assessments", assessmentId, "twin", "manifest"}),
                                    {.operationName = "fetchTwinManifest"});
    co_return faceForMark(replyObject(reply), markId);
}

}  // namespace quillory
