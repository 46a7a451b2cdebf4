// Drafts: lines, rectangles, boundaries and circles dragged out, polygons
// and corners clicked, and arc chains clicked joint by joint.

#include "app/models/traced_region.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::AnnotationPiece;
using vondi::AnnotationPtr;
using vondi::AnnotationType;
using vondi::FreeformAnnotation;
using vondi::Json;
using vondi::MarkPoint;
using vondi::MarkRect;

std::shared_ptr<FreeformAnnotation> PdfMeasurementEditorController::newFreeform_(std::vector<MarkPoint> points,
                                                                                 bool closed, Json metadata) {
    auto mark = std::make_shared<FreeformAnnotation>(newId_(), newPaint_(), std::move(points), AnnotationType::freeform);
    mark->isClosed = closed;
    mark->referenceSize = pageSize;
    mark->metadata = std::move(metadata);
    return mark;
}

void PdfMeasurementEditorController::commitDrawn_(AnnotationPtr mark,
                                                  void (PdfMeasurementEditorController::*clearDraft)()) {
    annotations_.push_back(mark);
    advancePalette_();
    (this->*clearDraft)();
    afterMutation_();
    if (onShapeSettled) onShapeSettled(mark);
}

void PdfMeasurementEditorController::clearDragDraft_() {
    draftStart_.reset();
    draftEnd_.reset();
}

void PdfMeasurementEditorController::clearPointDraft_() {
    draftPoints_.clear();
    cursor_.reset();
}

void PdfMeasurementEditorController::clearArcChain_() {
    draftPoints_.clear();
    draftPieces_.clear();
    pendingArcPoint_.reset();
    cursor_.reset();
}

void PdfMeasurementEditorController::beginDraft(MarkPoint point) {
    draftStart_ = point;
    draftEnd_ = point;
    notifyListeners();
}

void PdfMeasurementEditorController::updateDraft(MarkPoint point) {
    if (!draftStart_) return;
    draftEnd_ = point;
    notifyListeners();
}

void PdfMeasurementEditorController::commitDraft() {
    if (!draftStart_ || !draftEnd_) return;
    const MarkPoint a = *draftStart_;
    const MarkPoint b = *draftEnd_;
    AnnotationPtr mark;
    const auto drawnLine = [&](Json metadata) {
        auto made = std::make_shared<vondi::LinearAnnotation>(newId_(), newPaint_(), a, b, AnnotationType::line);
        made->referenceSize = pageSize;
        made->metadata = std::move(metadata);
        return made;
    };
    if (tool_ == PdfMeasureTool::line || tool_ == PdfMeasureTool::boundary || tool_ == PdfMeasureTool::rectangle) {
        snapshot_();
        if (tool_ == PdfMeasureTool::line) {
            mark = drawnLine(withCurrentLayer_(Json::object()));
        } else if (tool_ == PdfMeasureTool::boundary) {
            mark = drawnLine(Json::object({{"type", "boundary"}}));
        } else {
            const MarkRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            auto made = std::make_shared<vondi::RectangleAnnotation>(newId_(), newPaint_(), r,
                                                                     AnnotationType::rectangle);
            made->referenceSize = pageSize;
            made->metadata = withCurrentLayer_(Json::object());
            mark = std::move(made);
        }
    }
    if (mark) {
        commitDrawn_(mark, &PdfMeasurementEditorController::clearDragDraft_);
        return;
    }
    clearDragDraft_();
    afterMutation_();
}

AnnotationPtr PdfMeasurementEditorController::commitCircleDraft(MarkPoint centre, MarkPoint rim) {
    const double w = pageSize.width;
    const double h = pageSize.height;
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return nullptr;
    const double r = std::hypot((rim.x - centre.x) * w, (rim.y - centre.y) * h);
    if (!std::isfinite(r) || !(r > 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return nullptr;
    const MarkPoint right{centre.x + r / w, centre.y};
    const MarkPoint left{centre.x - r / w, centre.y};
    const double error = std::max(std::fabs(r - std::fabs(right.x - centre.x) * w),
                                  std::fabs(r - std::fabs(left.x - centre.x) * w));
    snapshot_();
    AnnotationPiece first;
    first.isArc = true;
    first.start = right;
    first.end = left;
    first.centre = centre;
    first.sweepDegrees = 180;
    first.radiusPts = r;
    first.radiusEndpointErrorPts = error;
    first.from = "hand";
    AnnotationPiece second = first;
    second.start = left;
    second.end = right;
    const std::vector<AnnotationPiece> pieces{first, second};
    Json metadata = Json::object({{"type", "circle"}});
    metadata["pieces"] = annotationPiecesToJson(pieces);
    auto mark = newFreeform_(flattenedHandPieces_(pieces, true), true, withCurrentLayer_(metadata));
    commitDrawn_(mark, &PdfMeasurementEditorController::clearDragDraft_);
    return mark;
}

void PdfMeasurementEditorController::addPolygonVertex(MarkPoint point) {
    draftPoints_.push_back(point);
    cursor_ = point;
    notifyListeners();
}

void PdfMeasurementEditorController::updatePolygonCursor(MarkPoint point) {
    if (draftPoints_.empty()) return;
    cursor_ = point;
    notifyListeners();
}

void PdfMeasurementEditorController::closePolygon() {
    if (draftPoints_.size() < 3) return;
    snapshot_();
    auto mark = newFreeform_(draftPoints_, true, withCurrentLayer_(Json::object({{"type", "polygon"}})));
    commitDrawn_(mark, &PdfMeasurementEditorController::clearPointDraft_);
}

std::vector<MarkPoint> PdfMeasurementEditorController::takeDraftCorners() {
    if (draftPoints_.size() < 3) return {};
    std::vector<MarkPoint> corners = std::move(draftPoints_);
    clearPointDraft_();
    notifyListeners();
    return corners;
}

AnnotationPiece PdfMeasurementEditorController::pieceThrough_(MarkPoint start, MarkPoint through,
                                                              MarkPoint end) const {
    if (auto arc = fitArcThroughPoints(start, through, end, pageSize)) return *arc;
    AnnotationPiece line;
    line.start = start;
    line.end = end;
    line.from = "hand";
    return line;
}

void PdfMeasurementEditorController::addArcPoint(MarkPoint point) {
    if (draftPoints_.empty()) {
        draftPoints_.push_back(point);
    } else if (!pendingArcPoint_) {
        pendingArcPoint_ = point;
    } else {
        draftPieces_.push_back(pieceThrough_(draftPoints_.back(), *pendingArcPoint_, point));
        draftPoints_.push_back(point);
        pendingArcPoint_.reset();
    }
    cursor_ = point;
    notifyListeners();
}

bool PdfMeasurementEditorController::canCloseArcChain() const {
    if (draftPieces_.empty()) return false;
    return draftPoints_.size() >= 3 ||
           std::any_of(draftPieces_.begin(), draftPieces_.end(), [](const AnnotationPiece& p) { return p.isArc; });
}

bool PdfMeasurementEditorController::canCloseArcChainOnFirstJoint() const {
    return pendingArcPoint_ ? draftPoints_.size() >= 2 : canCloseArcChain();
}

bool PdfMeasurementEditorController::canFinishArcChain() const {
    return draftPoints_.size() >= 2 && !draftPieces_.empty();
}

void PdfMeasurementEditorController::closeArcChain() {
    if (!canCloseArcChain()) return;
    std::vector<AnnotationPiece> pieces = draftPieces_;
    AnnotationPiece closing;
    closing.start = draftPoints_.back();
    closing.end = draftPoints_.front();
    closing.from = "hand";
    pieces.push_back(closing);
    commitClosedArcChain_(pieces);
}

void PdfMeasurementEditorController::closeArcChainOnFirstJoint() {
    if (!canCloseArcChainOnFirstJoint()) return;
    if (!pendingArcPoint_) {
        closeArcChain();
        return;
    }
    std::vector<AnnotationPiece> pieces = draftPieces_;
    pieces.push_back(pieceThrough_(draftPoints_.back(), *pendingArcPoint_, draftPoints_.front()));
    commitClosedArcChain_(pieces);
}

void PdfMeasurementEditorController::commitClosedArcChain_(const std::vector<AnnotationPiece>& pieces) {
    snapshot_();
    Json metadata = Json::object({{"type", "polygon"}});
    metadata["pieces"] = annotationPiecesToJson(pieces);
    auto mark = newFreeform_(flattenedHandPieces_(pieces, true), true, withCurrentLayer_(metadata));
    commitDrawn_(mark, &PdfMeasurementEditorController::clearArcChain_);
}

void PdfMeasurementEditorController::finishArcChain() {
    if (!canFinishArcChain()) {
        cancelDrafts();
        return;
    }
    snapshot_();
    Json metadata = Json::object({{"type", "polyline"}});
    metadata["pieces"] = annotationPiecesToJson(draftPieces_);
    auto mark = newFreeform_(flattenedHandPieces_(draftPieces_, false), false, withCurrentLayer_(metadata));
    commitDrawn_(mark, &PdfMeasurementEditorController::clearArcChain_);
}

std::vector<MarkPoint> PdfMeasurementEditorController::flattenedHandPieces_(const std::vector<AnnotationPiece>& pieces,
                                                                          bool closed) const {
    return flattenAnnotationPieces(pieces, closed, pageSize);
}

}  // namespace quillory
