#include "app/services/api/pdf_pages_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/errors.h"

#include <chrono>

namespace quillory {

using vondi::apiUrl;
using vondi::HttpClientWrapper;
using vondi::MarkPoint;

namespace {

constexpr auto kToolTimeout = std::chrono::seconds(60);
constexpr auto kLongToolTimeout = std::chrono::seconds(180);

Json polylineJson(const Polyline& line) {
    Json out = Json::array();
    for (const MarkPoint& point : line) out.push_back(vondi::markPointJson(point));
    return out;
}

Json rectJson(const MarkRect& rect) {
    return Json::object({{"x0", rect.left}, {"y0", rect.top}, {"x1", rect.right}, {"y1", rect.bottom}});
}

std::vector<std::string> pageSegments(const std::string& assessmentId, const std::string& fileId,
                                      std::int64_t pageNumber, const char* tool) {
    return {"assessments", assessmentId, "files", fileId, "pages", std::to_string(pageNumber), tool};
}

Json pointBody(const MarkPoint& point, const std::optional<MarkRect>& within) {
    Json body = Json::object({{"point", vondi::markPointJson(point)}});
    if (within) body["within"] = rectJson(*within);
    return body;
}

}  // namespace

std::optional<PdfPageSummary> PdfPageSummary::fromJson(const Json& page) {
    vondi::requireObject(page);
    auto uid = vondi::optionalText(page, "uid");
    if (!uid) return std::nullopt;
    PdfPageSummary out;
    out.uid = std::move(*uid);
    out.scaleDenominator = vondi::optionalDouble(page, "PDFPage.scaleDenominator");
    out.paperFormat = vondi::optionalText(page, "PDFPage.paperFormat");
    const Json* results = page.findMember("PDFPage.imageMeasurementResults");
    out.hasImageMeasurementResults = results && results->is_array() && results->size() > 0;
    return out;
}

TracedRegionResult TracedRegionResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    TracedRegionResult out;
    out.success = vondi::optionalBool(json, "success").value_or(false);
    out.regions = vondi::readObjectListSkipping(json, "regions", TracedRegion::fromJson);
    out.message = textOrEmpty(json, "message");
    out.parts = vondi::optionalBool(json, "parts").value_or(false);
    out.totalAreaM2 = vondi::numberOrZero(json, "totalAreaM2");
    out.elsewhere = vondi::readObjectListSkipping(json, "elsewhere", TracedRegion::fromJson);
    checkNumbers(json, {"scaleDenominator", "totalLengthM"});
    checkTexts(json, {"geometrySource"});
    // A malformed covering fails the reply, though coverings are not kept.
    vondi::readObjectListSkipping(json, "coverings", TracedRegion::fromJson);
    return out;
}

DrawingSourceCandidate DrawingSourceCandidate::fromJson(const Json& json) {
    vondi::requireObject(json);
    DrawingSourceCandidate out;
    out.fileUID = vondi::requiredText(json, "fileUID");
    out.geometryVersion = vondi::requiredText(json, "geometryVersion");
    out.geometryStamp = vondi::requiredText(json, "geometryStamp");
    out.shapeFingerprint = vondi::optionalText(json, "shapeFingerprint");
    const Json& candidate = vondi::memberOrNull(json, "candidate");
    if (!candidate.is_object()) vondi::throwWrongType(candidate, "Map<String, dynamic>", "candidate");
    out.physicalId = vondi::optionalText(candidate, "physical_id");
    const auto page = vondi::optionalTruncatedInt(candidate, "source_page");
    if (!page) vondi::throwWrongType(candidate["source_page"], "int", "source_page");
    out.sourcePage = *page;
    out.sourceHash = vondi::requiredText(candidate, "source_hash");
    out.issuingLedgerHash = vondi::requiredText(candidate, "issuing_ledger_hash");
    out.candidateKey = vondi::requiredText(candidate, "candidate_key");
    out.viewAnchor = vondi::optionalText(candidate, "view_anchor");
    out.geometryFingerprint = vondi::requiredText(candidate, "geometry_fingerprint");
    out.primitiveMembershipStamp = vondi::optionalText(candidate, "primitive_membership_stamp");
    return out;
}

NearestDrawingCandidate NearestDrawingCandidate::fromJson(const Json& json) {
    vondi::requireObject(json);
    NearestDrawingCandidate out;
    out.key = vondi::requiredText(json, "key");
    vondi::requiredText(json, "kind");
    if (!vondi::optionalDouble(json, "offsetMM")) vondi::throwWrongType(json["offsetMM"], "num", "offsetMM");
    checkNumbers(json, {"lengthM", "areaM2", "ledgerScaleDenominator"});
    out.sourceCandidate = vondi::readObject(json, "sourceCandidate", DrawingSourceCandidate::fromJson);
    return out;
}

SnappedMeasurement SnappedMeasurement::fromJson(const Json& json) {
    vondi::requireObject(json);
    SnappedMeasurement out;
    out.points = vondi::readObjectListSkipping(json, "points", SnappedMeasurementPoint::fromJson);
    out.edges = vondi::readObjectListSkipping(json, "edges", SnappedMeasurementEdge::fromJson);
    out.nearestKey = vondi::readObject(json, "nearestKey", NearestDrawingCandidate::fromJson);
    out.message = textOrEmpty(json, "message");
    checkBools(json, {"moved"});
    checkNumbers(json, {"scaleDenominator"});
    checkTexts(json, {"geometrySource"});
    return out;
}

Json PdfPagesApi::traceRegionBody(const std::vector<Polyline>& boundaries, const TraceRegionOptions& options) {
    Json body = Json::object();
    if (options.point) body["point"] = vondi::markPointJson(*options.point);
    if (options.path && !options.path->empty()) body["path"] = polylineJson(*options.path);
    if (!boundaries.empty()) {
        Json lines = Json::array();
        for (const Polyline& boundary : boundaries) {
            if (boundary.size() >= 2) lines.push_back(polylineJson(boundary));
        }
        body["boundaries"] = std::move(lines);
    }
    if (options.fillMM && *options.fillMM > 0) body["fillMM"] = *options.fillMM;
    if (options.grow) body["grow"] = true;
    if (options.alike) body["alike"] = true;
    if (options.alikeWithin) body["alikeWithin"] = rectJson(*options.alikeWithin);
    if (options.covering) body["covering"] = true;
    return body;
}

Json PdfPagesApi::combineRegionsBody(bool cutOut, const std::vector<RegionShape>& shapes) {
    Json list = Json::array();
    for (const RegionShape& shape : shapes) {
        Json entry = Json::object({{"points", polylineJson(shape.points)}});
        if (!shape.holes.empty()) {
            Json holes = Json::array();
            for (const Polyline& hole : shape.holes) holes.push_back(polylineJson(hole));
            entry["holes"] = std::move(holes);
        }
        list.push_back(std::move(entry));
    }
    return Json::object({{"mode", cutOut ? "cut_out" : "combine"}, {"shapes", std::move(list)}});
}

std::optional<PdfPageSummary> PdfPagesApi::summaryOf(const vondi::HttpResponse& reply) {
    const Json value = replyJson(reply);
    if (value.is_null()) return std::nullopt;
    requireReplyObject(value);
    const Json& page = vondi::memberOrNull(value, "page");
    if (page.is_null()) return std::nullopt;
    if (!page.is_object()) vondi::throwWrongType(page, "Map<String, dynamic>?", "page");
    return PdfPageSummary::fromJson(page);
}

PdfPagesApi::PdfPagesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::optional<PdfPageSummary>> PdfPagesApi::getByPageNumber(std::string assessmentId,
                                                                           std::string fileId,
                                                                           std::int64_t pageNumber) const {
    auto http = http_;
    const std::string url = apiUrl({"assessment", assessmentId, "file", fileId, "page", std::to_string(pageNumber)});
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->get(url, {.operationName = "getPdfPageByNumber"});
    } catch (const vondi::ApiError& error) {
        if (error.code() == "HTTP_404") co_return std::nullopt;
        throw;
    }
    // The page's reply carries its marks too.
    co_return co_await decodeOffLoop(std::move(*reply), &summaryOf);
}

engine::Future<vondi::PDFPagePtr> PdfPagesApi::getById(std::string pageId) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"pdf-pages", pageId}), {.operationName = "getPdfPage"});
    co_return co_await decodeOffLoop(std::move(reply),
                                     [](const HttpResponse& r) { return vondi::PDFPage::fromJson(replyObject(r)); });
}

engine::Future<vondi::PDFPagePtr> PdfPagesApi::create(Json fields) const {
    auto http = http_;
    auto reply =
        co_await http->post(apiUrl({"pdf-pages"}), {.body = std::move(fields), .operationName = "createPdfPage"});
    co_return vondi::PDFPage::fromJson(replyObject(reply));
}

engine::Future<SheetScale> PdfPagesApi::sheetScale(std::string assessmentId, std::string fileId,
                                                   std::int64_t pageNumber) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "scale")),
                                    {.operationName = "readPdfSheetScale", .timeout = kToolTimeout});
    co_return SheetScale::fromJson(replyObject(reply));
}

engine::Future<DrawingCandidatesResult> PdfPagesApi::pageCandidates(std::string assessmentId, std::string fileId,
                                                                    std::int64_t pageNumber) const {
    auto http = http_;
    auto reply = co_await http->get(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "candidates")),
                                    {.operationName = "getPageCandidates",
                                     .retryConfig = vondi::RetryConfig{.maxAttempts = 1},
                                     .timeout = kLongToolTimeout});
    co_return DrawingCandidatesResult::fromJson(replyObject(reply));
}

engine::Future<PageSpacesResult> PdfPagesApi::segmentPage(std::string assessmentId, std::string fileId,
                                                          std::int64_t pageNumber) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "segment")),
                                     {.body = Json::object(),
                                      .operationName = "segmentPdfPage",
                                      .retryConfig = vondi::RetryConfig{.maxAttempts = 1},
                                      .timeout = kLongToolTimeout});
    co_return PageSpacesResult::fromJson(replyObject(reply));
}

engine::Future<OutlinedCornersResult> PdfPagesApi::outlineFromCorners(std::string assessmentId, Polyline corners,
                                                                      std::string fileId, std::int64_t pageNumber,
                                                                      double reachMM) const {
    auto http = http_;
    Json body = Json::object({{"corners", polylineJson(corners)}});
    if (reachMM > 0) body["reachMM"] = reachMM;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "outline-corners")),
                                     {.body = std::move(body), .operationName = "outlinePdfCorners", .timeout = kToolTimeout});
    co_return OutlinedCornersResult::fromJson(replyObject(reply));
}

engine::Future<PageFrame> PdfPagesApi::readFrame(std::string assessmentId, std::string fileId, std::int64_t pageNumber,
                                                 MarkPoint point, std::optional<MarkRect> within) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "frame")),
                                     {.body = pointBody(point, within), .operationName = "framePdfPage", .timeout = kToolTimeout});
    co_return PageFrame::fromJson(replyObject(reply));
}

engine::Future<vondi::SymbolCountResult> PdfPagesApi::countSymbols(std::string assessmentId, std::string fileId,
                                                                   std::int64_t pageNumber, MarkPoint point,
                                                                   std::optional<MarkRect> within) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "count-symbol")),
                                     {.body = pointBody(point, within), .operationName = "countPdfSymbols", .timeout = kToolTimeout});
    co_return vondi::SymbolCountResult::fromJson(replyObject(reply));
}

engine::Future<TracedRegionResult> PdfPagesApi::traceRegion(std::string assessmentId, std::vector<Polyline> boundaries,
                                                            std::string fileId, std::int64_t pageNumber,
                                                            TraceRegionOptions options) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "trace-region")),
                                     {.body = traceRegionBody(boundaries, options),
                                      .operationName = "tracePdfRegion",
                                      .timeout = kToolTimeout});
    co_return TracedRegionResult::fromJson(replyObject(reply));
}

engine::Future<TracedRegionResult> PdfPagesApi::combineRegions(std::string assessmentId, bool cutOut,
                                                               std::string fileId, std::int64_t pageNumber,
                                                               std::vector<RegionShape> shapes) const {
    auto http = http_;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "combine-regions")),
                                     {.body = combineRegionsBody(cutOut, shapes),
                                      .operationName = "combinePdfRegions",
                                      .timeout = kToolTimeout});
    co_return TracedRegionResult::fromJson(replyObject(reply));
}

engine::Future<SnappedMeasurement> PdfPagesApi::snapMeasurement(std::string assessmentId, bool closed,
                                                                std::string fileId, std::int64_t pageNumber,
                                                                Polyline points,
                                                                std::optional<double> snapRadiusMM) const {
    auto http = http_;
    Json body = Json::object({{"points", polylineJson(points)}, {"closed", closed}});
    if (snapRadiusMM) body["snapRadiusMM"] = *snapRadiusMM;
    auto reply = co_await http->post(apiUrl(pageSegments(assessmentId, fileId, pageNumber, "snap-measurement")),
                                     {.body = std::move(body), .operationName = "snapPdfMeasurement", .timeout = kToolTimeout});
    co_return SnappedMeasurement::fromJson(replyObject(reply));
}

}  // namespace quillory
