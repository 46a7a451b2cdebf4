/*
 * Lists an assessment's measurements, derives marks and source anchors from them, and edits the
 * annotation layers they lie on. The list reply is decoded through decodeOffLoop into items that
 * keep the stored values nearly as received; the colour, mark ids and primary anchor are worked
 * out from those at each call. Recolouring, renaming and moving differ only in the body they
 * build, and share one PATCH whose reply is reduced to a count.
 */
#include "app/services/api/assessment_measurements_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/hex_color.h"

#include <cstdio>
#include <set>

namespace quillory {

using vondi::HttpClientWrapper;
using vondi::MemberRef;

namespace {

// The keys that fromJson looks up. The list is a template argument of RecordMembers, so it is
// fixed at compile time, and a key read through m has to be named here as well.
constexpr auto kItemKeys = vondi::memberKeys({"id", "label", "value", "unit", "sourceFileUID", "sourcePage", "method",
                                              "layer", "disputed", "disputeReason", "sourceAnchors", "lineItemIds",
                                              "derivedFromIds", "status", "annotationId", "origin", "colour",
                                              "bounds", "editState", "measuredBy", "confidence"});

// Callers need only test for null: a list is returned as it is, and a present value of another
// kind throws with the member's key.
const Json* listMember(MemberRef member) {
    const Json* value = vondi::presentMember(member);
    if (value && !value->is_array()) vondi::throwWrongType(*value, "List<dynamic>?", member.key);
    return value;
}

// Elements that are not text are dropped, so the result can be shorter than the list and its
// positions need not match.
std::vector<std::string> texts(MemberRef member) {
    std::vector<std::string> out;
    if (const Json* list = listMember(member)) {
        for (const Json& element : *list) {
            if (element.is_string()) out.push_back(element.stringRef());
        }
    }
    return out;
}

// An empty text counts as not given, which keeps blank ids out of the mark and anchor logic below.
bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

AssessmentMeasurementListItem AssessmentMeasurementListItem::fromJson(const Json& json) {
    vondi::requireObject(json);
    const vondi::RecordMembers<kItemKeys> m(json);
    AssessmentMeasurementListItem out;
    out.id = vondi::optionalText(m["id"]).value_or("");
    out.label = vondi::optionalText(m["label"]).value_or("");
    // hasValue tells a measured 0 from no value: 0 sets it, so the item is no placeholder by its
    // value, while absent or null leaves it false. A value that is not a number throws.
    if (const Json* value = vondi::presentMember(m["value"])) {
        if (!value->is_number()) vondi::throwWrongType(*value, "num?", "value");
        out.value = value->get<double>();
        out.hasValue = true;
    }
    out.unit = vondi::optionalText(m["unit"]).value_or("");
    out.sourceFileUID = vondi::optionalText(m["sourceFileUID"]);
    out.sourcePage = vondi::optionalTruncatedInt(m["sourcePage"]);
    out.method = vondi::optionalText(m["method"]);
    out.layer = vondi::optionalText(m["layer"]);
    out.disputed = vondi::optionalBool(m["disputed"]).value_or(false);
    out.disputeReason = vondi::optionalText(m["disputeReason"]);
    if (const Json* anchors = listMember(m["sourceAnchors"])) {
        for (const Json& anchor : *anchors) {
            if (anchor.is_object()) out.sourceAnchors.push_back(vondi::SourceAnchor::fromJson(anchor));
        }
    }
    out.lineItemIds = texts(m["lineItemIds"]);
    out.derivedFromIds = texts(m["derivedFromIds"]);
    out.status = vondi::optionalText(m["status"]);
    out.storedAnnotationId = vondi::optionalText(m["annotationId"]);
    out.origin = vondi::optionalText(m["origin"]);
    out.colour = vondi::optionalText(m["colour"]);
    if (const Json* bounds = listMember(m["bounds"])) {
        for (const Json& element : *bounds) {
            // Elements that are not numbers are skipped and the rest move up: [0.1, "x", 0.4]
            // gives {0.1, 0.4}.
            if (element.is_number()) out.bounds.push_back(element.get<double>());
        }
    }
    // An edit state that is not an object is passed over and the item still loads, unlike a value
    // of the wrong kind.
    if (const Json* editState = vondi::presentMember(m["editState"]); editState && editState->is_object()) {
        out.editState = vondi::LineItemEditState::fromJson(*editState);
    }
    // The results of these two reads are dropped; the calls remain for the check they make on
    // members that have no field.
    vondi::optionalText(m["measuredBy"]);
    vondi::optionalDouble(m["confidence"]);
    return out;
}

std::optional<std::uint32_t> AssessmentMeasurementListItem::color() const {
    if (!colour) return std::nullopt;
    return vondi::readHexColor(*colour);
}

// The stored id comes before the anchors', and the anchors are tried in their order. Whenever
// there is a result, it equals the first entry of markIds().
std::optional<std::string> AssessmentMeasurementListItem::annotationId() const {
    if (nonEmpty(storedAnnotationId)) return storedAnnotationId;
    for (const auto& anchor : sourceAnchors) {
        if (nonEmpty(anchor.annotationId)) return anchor.annotationId;
    }
    return std::nullopt;
}

// The status wins over the number: an item marked "to_measure" is a placeholder even if it has a
// value. An unset status does not match.
bool AssessmentMeasurementListItem::isPlaceholder() const { return status == "to_measure" || !hasValue; }

std::vector<std::string> AssessmentMeasurementListItem::markIds() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    const auto add = [&](const std::optional<std::string>& id) {
        // The set only detects repeats, while the vector keeps the order of first appearance. A
        // stored id "a" with anchors "b", "a" and "" gives {"a", "b"}.
        if (nonEmpty(id) && seen.insert(*id).second) out.push_back(*id);
    };
    add(storedAnnotationId);
    for (const auto& anchor : sourceAnchors) add(anchor.annotationId);
    return out;
}

// Chooses in three steps: an anchor for the stored mark, else the first source anchor, else a page
// of the source file. With none of these there is no anchor.
std::optional<vondi::SourceAnchor> AssessmentMeasurementListItem::primaryAnchor() const {
    if (nonEmpty(storedAnnotationId)) {
        const vondi::SourceAnchor* first = sourceAnchors.empty() ? nullptr : &sourceAnchors.front();
        // The first anchor already names the stored mark, so it is returned whole, with its own
        // bounds and page.
        if (first && first->annotationId == storedAnnotationId) return *first;
        // Otherwise an anchor is composed for the stored mark. Its id joins item and mark: item
        // "m1" with mark "a7" gives "measurement:m1:a7".
        vondi::SourceAnchor anchor(id, "measurement:" + id + ":" + *storedAnnotationId);
        anchor.kind = vondi::SourceAnchorKind::pdfAnnotation;
        // File and page are taken from the first anchor where it has them, else from the item
        // itself. The bounds below always come from the item, because the first anchor may belong
        // to another mark.
        anchor.fileId = first && first->fileId ? first->fileId : sourceFileUID;
        if (first) {
            anchor.fileName = first->fileName;
            anchor.pageId = first->pageId;
        }
        anchor.annotationId = storedAnnotationId;
        anchor.pageNumber = first && first->pageNumber ? first->pageNumber : sourcePage;
        anchor.normalizedBounds = bounds;
        return anchor;
    }
    if (!sourceAnchors.empty()) return sourceAnchors.front();
    if (!nonEmpty(sourceFileUID)) return std::nullopt;
    vondi::SourceAnchor anchor(id, "measurement:" + id);
    anchor.kind = vondi::SourceAnchorKind::pdfPage;
    anchor.fileId = sourceFileUID;
    // Pages count from 1 here, so an absent page, 0 or -2 becomes 1, while 4 stays 4.
    anchor.pageNumber = sourcePage && *sourcePage >= 1 ? *sourcePage : 1;
    return anchor;
}

AssessmentMeasurementsApi::AssessmentMeasurementsApi(std::shared_ptr<HttpClientWrapper> http)
    : http_(std::move(http)) {}

// Reads nothing but the reply, as decodeOffLoop requires of a function that may run on a worker.
std::vector<AssessmentMeasurementListItem> AssessmentMeasurementsApi::decodeList(const HttpResponse& reply) {
    return replyEnvelope(reply, "objects", ListStyle::lenient, AssessmentMeasurementListItem::fromJson);
}

engine::Future<std::vector<AssessmentMeasurementListItem>> AssessmentMeasurementsApi::list(
    std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // A single request asks for at most listLimit items; no further page is fetched here.
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "objects", "measurements"},
                                          {{"limit", std::to_string(listLimit)}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listAssessmentMeasurements"});
    co_return co_await decodeOffLoop(std::move(reply), &decodeList);
}

std::string AssessmentMeasurementsApi::colourText(std::uint32_t colour) {
    // Room for "#", the eight hex digits of a 32-bit value and the closing zero. Short values are
    // padded: 0x80ff00 gives "#0080ff00".
    char text[10];
    std::snprintf(text, sizeof text, "#%08x", colour);
    return text;
}

// Not a coroutine itself: the body is complete before editLayers is called, and the client is
// handed over by value, so the pending request uses nothing of this object. renameLayer and
// moveToLayer work the same way.
engine::Future<std::int64_t> AssessmentMeasurementsApi::recolourLayer(std::string assessmentId, std::uint32_t colour,
                                                                      std::string layerName) const {
    Json body = {{"op", "recolour"}, {"layer", std::move(layerName)}, {"colour", colourText(colour)}};
    return editLayers(http_, std::move(assessmentId), std::move(body), "recolourAnnotationLayer");
}

engine::Future<std::int64_t> AssessmentMeasurementsApi::renameLayer(std::string assessmentId, std::string layerName,
                                                                    std::string newName) const {
    Json body = {{"op", "rename"}, {"layer", std::move(layerName)}, {"newName", std::move(newName)}};
    return editLayers(http_, std::move(assessmentId), std::move(body), "renameAnnotationLayer");
}

engine::Future<std::int64_t> AssessmentMeasurementsApi::moveToLayer(std::string assessmentId,
                                                                    std::vector<std::string> markIds,
                                                                    std::string layerName) const {
    Json body = {{"op", "move"}, {"layer", std::move(layerName)}, {"annotationIds", Json(markIds)}};
    return editLayers(http_, std::move(assessmentId), std::move(body), "moveMarksToLayer");
}

// The common end of the layer edits. The "op" in the body selects the edit; URL and reply handling
// are the same for each.
engine::Future<std::int64_t> AssessmentMeasurementsApi::editLayers(std::shared_ptr<HttpClientWrapper> http,
                                                                   std::string assessmentId, Json body,
                                                                   std::string operationName) {
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "annotation-layers"});
    HttpResponse reply = co_await http->patch(url, std::move(body), {.operationName = std::move(operationName)});
    co_return decodeUpdated(reply);
}

// An object without "updated" counts as 0 changes, but an empty body throws in replyObject and is
// not taken for 0.
std::int64_t AssessmentMeasurementsApi::decodeUpdated(const HttpResponse& reply) {
    return vondi::optionalInt(replyObject(reply), "updated").value_or(0);
}

}  // namespace quillory
