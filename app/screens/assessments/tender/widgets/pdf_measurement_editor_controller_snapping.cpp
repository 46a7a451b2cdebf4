// Snapping: what a mark asks the server's snap tool, and putting the
// snapped geometry in the mark's place.

#include "app/models/traced_region.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/measurement_snap.h"

#include <algorithm>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::FreeformAnnotation;
using vondi::Json;
using vondi::LinearAnnotation;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::RectangleAnnotation;

std::optional<SnapRequest> PdfMeasurementEditorController::snapRequest(const vondi::Annotation& mark) {
    if (const auto* line = dynamic_cast<const LinearAnnotation*>(&mark)) {
        return SnapRequest{false, {line->startPoint, line->endPoint}};
    }
    if (const auto* rect = dynamic_cast<const RectangleAnnotation*>(&mark)) {
        const MarkRect& r = rect->rectangle;
        return SnapRequest{true, {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
    }
    if (const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark)) {
        return SnapRequest{freeform->isClosed, freeform->points};
    }
    return std::nullopt;
}

MarkRect PdfMeasurementEditorController::bounds_(const std::vector<MarkPoint>& points) {
    MarkRect r{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const MarkPoint& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

AnnotationPtr PdfMeasurementEditorController::asClosedPath_(const RectangleAnnotation& mark,
                                                            std::vector<MarkPoint> points, Json metadata) {
    auto path = std::make_shared<FreeformAnnotation>(mark.id, mark.paint, std::move(points), vondi::AnnotationType::freeform);
    path->isClosed = true;
    path->unit = mark.unit;
    path->referenceSize = mark.referenceSize;
    path->label = mark.label;
    path->createdAt = mark.createdAt;
    path->updatedAt = mark.updatedAt;
    path->metadata = std::move(metadata);
    return path;
}

bool PdfMeasurementEditorController::applySnappedGeometry(const AnnotationPtr& mark, const SnappedMeasurement& reply) {
    if (!mark) return false;
    const auto found = std::find(annotations_.begin(), annotations_.end(), mark);
    if (found == annotations_.end()) return false;
    const std::optional<SnapRequest> request = snapRequest(*mark);
    if (!request) return false;
    std::vector<MarkPoint> sent;
    std::vector<MarkPoint> points;
    for (const SnappedMeasurementPoint& p : reply.points) {
        // A point that is not finite would reach the saved body.
        if (!isFinitePoint(p.point)) return false;
        sent.push_back(p.point);
        points.push_back(clamped_(p.point));
    }
    if (points.size() < request->points.size()) return false;

    Json metadata = mark->metadata.is_object() ? mark->metadata : Json::object();
    metadata["snap"] = AnnotationSnapRecord::fromMeasurement(reply).toMetadataValue();
    metadata.erase("sourceCandidate");
    if (reply.nearestKey && reply.nearestKey->sourceCandidate) {
        metadata["sourceCandidate"] = reply.nearestKey->sourceCandidate->toJson();
    }
    if (points != request->points) {
        metadata.erase("curves");
        metadata.erase("pieces");
    }

    AnnotationPtr snapped;
    if (dynamic_cast<const LinearAnnotation*>(mark.get())) {
        if (points.size() != 2) return false;
        snapped = clone_(mark, {.startPoint = points[0], .endPoint = points[1], .metadata = std::move(metadata)});
    } else if (const auto* rect = dynamic_cast<const RectangleAnnotation*>(mark.get())) {
        snapped = points.size() == 4 ? clone_(mark, {.rectangle = bounds_(points), .metadata = std::move(metadata)})
                                     : asClosedPath_(*rect, points, std::move(metadata));
    } else if (dynamic_cast<const FreeformAnnotation*>(mark.get())) {
        snapped = clone_(mark, {.points = points, .metadata = std::move(metadata)});
    } else {
        return false;
    }
    const std::optional<SnapRequest> again = snapRequest(*snapped);
    if ((!again || again->points != sent) && snapped->metadata.contains("sourceCandidate")) {
        // Only geometry that is exactly the server's keeps its drawing source.
        Json kept = snapped->metadata;
        kept.erase("sourceCandidate");
        snapped = clone_(snapped, {.metadata = std::move(kept)});
    }
    *found = std::move(snapped);
    afterMutation_();
    return true;
}

}  // namespace quillory
