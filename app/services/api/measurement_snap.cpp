#include "app/services/api/measurement_snap.h"

namespace quillory {

using vondi::Json;

namespace {

std::string snapKindName(SnapKind kind) {
    switch (kind) {
        case SnapKind::vertex:
            return "vertex";
        case SnapKind::edge:
            return "edge";
        case SnapKind::none:
            break;
    }
    return "none";
}

}  // namespace

Json DrawingSourceCandidate::toJson() const {
    Json out = Json::object({{"fileUID", fileUID}, {"geometryVersion", geometryVersion}, {"geometryStamp", geometryStamp}});
    if (shapeFingerprint) out["shapeFingerprint"] = *shapeFingerprint;
    Json candidate = Json::object();
    if (physicalId) candidate["physical_id"] = *physicalId;
    candidate["source_page"] = sourcePage;
    candidate["source_hash"] = sourceHash;
    candidate["issuing_ledger_hash"] = issuingLedgerHash;
    candidate["candidate_key"] = candidateKey;
    if (viewAnchor) candidate["view_anchor"] = *viewAnchor;
    candidate["geometry_fingerprint"] = geometryFingerprint;
    if (primitiveMembershipStamp) candidate["primitive_membership_stamp"] = *primitiveMembershipStamp;
    out["candidate"] = std::move(candidate);
    return out;
}

bool DrawingSourceCandidate::belongsTo(std::string_view fileUid, std::int64_t page) const {
    return fileUID == fileUid && sourcePage == page;
}

std::vector<SnappedMeasurementEdge> SnappedMeasurement::confirmedEdges() const {
    std::vector<SnappedMeasurementEdge> confirmed;
    for (const SnappedMeasurementEdge& edge : edges) {
        if (edge.confirmation && edge.confirmation->agrees) confirmed.push_back(edge);
    }
    return confirmed;
}

AnnotationSnapRecord AnnotationSnapRecord::fromMeasurement(const SnappedMeasurement& measurement) {
    AnnotationSnapRecord record;
    record.source = "vector";
    for (const SnappedMeasurementPoint& point : measurement.points) record.kinds.push_back(point.kind);
    record.edges = measurement.edges;
    return record;
}

Json AnnotationSnapRecord::toMetadataValue() const {
    Json kindList = Json::array();
    for (SnapKind kind : kinds) kindList.push_back(snapKindName(kind));
    Json edgeList = Json::array();
    for (const SnappedMeasurementEdge& edge : edges) {
        Json e = Json::object({{"from", edge.from}, {"to", edge.to}, {"lengthMM", edge.lengthMM}});
        if (const auto& c = edge.confirmation) {
            e["confirmation"] = Json::object({{"text", c->text},
                                              {"printedMM", c->printedMM},
                                              {"measuredMM", c->measuredMM},
                                              {"deltaMM", c->deltaMM},
                                              {"agrees", c->agrees}});
        }
        edgeList.push_back(std::move(e));
    }
    Json out = Json::object({{"source", source}});
    out["kinds"] = std::move(kindList);
    out["edges"] = std::move(edgeList);
    return out;
}

}  // namespace quillory
