#pragma once

// PDF page records of a drawing file and the server-side drawing tools that
// analyse one page. Points travel as page fractions, lengths in millimetres.

#include "app/models/drawing_tool_replies.h"
#include "engine/async/future.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/symbol_count_result.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

using vondi::MarkRect;

// What the service knows of one page, from the "page" object of a lookup.
struct PdfPageSummary {
    std::string uid;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    bool hasImageMeasurementResults = false;

    // None when "uid" is missing or null.
    static std::optional<PdfPageSummary> fromJson(const vondi::Json& page);
};

struct TracedRegionResult {
    bool success = false;
    std::vector<TracedRegion> regions;
    std::string message;
    bool parts = false;
    double totalAreaM2 = 0;
    std::vector<TracedRegion> elsewhere;

    static TracedRegionResult fromJson(const vondi::Json& json);
};

struct DrawingSourceCandidate {
    std::string fileUID;
    std::string geometryVersion;
    std::string geometryStamp;
    std::optional<std::string> shapeFingerprint;
    std::optional<std::string> physicalId;
    std::int64_t sourcePage = 0;
    std::string sourceHash;
    std::string issuingLedgerHash;
    std::string candidateKey;
    std::optional<std::string> viewAnchor;
    std::string geometryFingerprint;
    std::optional<std::string> primitiveMembershipStamp;

    static DrawingSourceCandidate fromJson(const vondi::Json& json);
    // The form fromJson reads; unset optional values write no key.
    vondi::Json toJson() const;
    bool belongsTo(std::string_view fileUid, std::int64_t page) const;
};

struct NearestDrawingCandidate {
    std::string key;
    std::optional<DrawingSourceCandidate> sourceCandidate;

    static NearestDrawingCandidate fromJson(const vondi::Json& json);
};

struct SnappedMeasurement {
    std::vector<SnappedMeasurementPoint> points;
    std::vector<SnappedMeasurementEdge> edges;
    std::optional<NearestDrawingCandidate> nearestKey;
    std::string message;

    static SnappedMeasurement fromJson(const vondi::Json& json);
    // The edges, in order, whose printed dimension was found and agrees.
    std::vector<SnappedMeasurementEdge> confirmedEdges() const;
};

using Polyline = std::vector<vondi::MarkPoint>;

// One shape to combine: its outline and its holes.
struct RegionShape {
    Polyline points;
    std::vector<Polyline> holes;
};

struct TraceRegionOptions {
    std::optional<vondi::MarkPoint> point;
    std::optional<Polyline> path;
    bool grow = false;
    bool alike = false;
    std::optional<MarkRect> alikeWithin;
    bool covering = false;
    std::optional<double> fillMM;
};

class PdfPagesApi {
public:
    explicit PdfPagesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // None on 404, an empty reply, no "page" object or a page without "uid".
    engine::Future<std::optional<PdfPageSummary>> getByPageNumber(std::string assessmentId, std::string fileId,
                                                                  std::int64_t pageNumber) const;
    engine::Future<vondi::PDFPagePtr> getById(std::string pageId) const;
    engine::Future<vondi::PDFPagePtr> create(vondi::Json fields) const;
    engine::Future<SheetScale> sheetScale(std::string assessmentId, std::string fileId, std::int64_t pageNumber) const;
    // Sent once, waiting up to 180 s.
    engine::Future<DrawingCandidatesResult> pageCandidates(std::string assessmentId, std::string fileId,
                                                           std::int64_t pageNumber) const;
    engine::Future<PageSpacesResult> segmentPage(std::string assessmentId, std::string fileId,
                                                 std::int64_t pageNumber) const;
    engine::Future<OutlinedCornersResult> outlineFromCorners(std::string assessmentId, Polyline corners,
                                                             std::string fileId, std::int64_t pageNumber,
                                                             double reachMM) const;
    engine::Future<PageFrame> readFrame(std::string assessmentId, std::string fileId, std::int64_t pageNumber,
                                        vondi::MarkPoint point, std::optional<MarkRect> within = std::nullopt) const;
    engine::Future<vondi::SymbolCountResult> countSymbols(std::string assessmentId, std::string fileId,
                                                          std::int64_t pageNumber, vondi::MarkPoint point,
                                                          std::optional<MarkRect> within = std::nullopt) const;
    engine::Future<TracedRegionResult> traceRegion(std::string assessmentId, std::vector<Polyline> boundaries,
                                                   std::string fileId, std::int64_t pageNumber,
                                                   TraceRegionOptions options = {}) const;
    engine::Future<TracedRegionResult> combineRegions(std::string assessmentId, bool cutOut, std::string fileId,
                                                      std::int64_t pageNumber, std::vector<RegionShape> shapes) const;
    engine::Future<SnappedMeasurement> snapMeasurement(std::string assessmentId, bool closed, std::string fileId,
                                                       std::int64_t pageNumber, Polyline points,
                                                       std::optional<double> snapRadiusMM = std::nullopt) const;

    // The request bodies, in the key order the tools expect.
    static vondi::Json traceRegionBody(const std::vector<Polyline>& boundaries, const TraceRegionOptions& options);
    static vondi::Json combineRegionsBody(bool cutOut, const std::vector<RegionShape>& shapes);
    // The lookup's reply: none for an empty body, a missing or null "page".
    static std::optional<PdfPageSummary> summaryOf(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
