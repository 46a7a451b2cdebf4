// Direct manipulation: moving marks and their labels, dragging handles,
// bending sides, and inserting or deleting vertices.

#include "app/models/traced_region.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::Annotation;
using vondi::AnnotationPiece;
using vondi::AnnotationPtr;
using vondi::FreeformAnnotation;
using vondi::Json;
using vondi::LinearAnnotation;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::OvalAnnotation;
using vondi::RectangleAnnotation;

namespace {

std::size_t edgeCount(const FreeformAnnotation& mark) {
    const std::size_t n = mark.points.size();
    return mark.isClosed ? n : (n == 0 ? 0 : n - 1);
}

MarkPoint midpoint(MarkPoint a, MarkPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The limited shift of one axis: the box stays within 0..1, and a box larger
// than the page does not move along it.
double limitedShift(double shift, double low, double high) {
    const double from = -low;
    const double to = 1 - high;
    if (!(from <= to) || !std::isfinite(shift)) return 0;
    return std::clamp(shift, from, to);
}

// Pieces that are all hand pieces and can be drawn.
bool allHand(const std::vector<AnnotationPiece>& pieces) {
    return !pieces.empty() && annotationPiecesUsable(pieces) &&
           std::all_of(pieces.begin(), pieces.end(), [](const AnnotationPiece& p) { return p.isHand(); });
}

}  // namespace

// ---- Drag transactions ----

void PdfMeasurementEditorController::beginMove() {
    moveStart_ = annotations_;
    moved_ = false;
}

void PdfMeasurementEditorController::endDrag_(bool settle) {
    std::optional<Snapshot> start = std::move(moveStart_);
    moveStart_.reset();
    if (!moved_ || !start) return;
    undoStack_.push_back(std::move(*start));
    redoStack_.clear();
    moved_ = false;
    if (onChanged) onChanged();
    if (!settle) return;
    if (const AnnotationPtr selected = selectedAnnotation(); selected && onShapeSettled) onShapeSettled(selected);
}

void PdfMeasurementEditorController::endMove() { endDrag_(true); }

void PdfMeasurementEditorController::endLabelMove() { endDrag_(false); }

void PdfMeasurementEditorController::replaceInDrag_(std::size_t index, AnnotationPtr mark) {
    annotations_[index] = std::move(mark);
    moved_ = true;
    notifyListeners();
}

// ---- Moving ----

Json PdfMeasurementEditorController::pieceShifted_(const Json& piece, MarkPoint shift) {
    Json copy = piece;
    for (const char* key : {"start", "end", "centre"}) {
        const Json* point = piece.findMember(key);
        if (!point || !point->is_array() || point->size() < 2 || !(*point)[0].is_number() || !(*point)[1].is_number()) {
            continue;
        }
        Json moved = Json::array({(*point)[0].get<double>() + shift.x, (*point)[1].get<double>() + shift.y});
        for (std::size_t i = 2; i < point->size(); ++i) moved.push_back((*point)[i]);
        copy[key] = std::move(moved);
    }
    return copy;
}

Json PdfMeasurementEditorController::withDrawnGeometryShifted_(const Json& metadata, MarkPoint shift) {
    const Json* curves = metadata.findMember("curves");
    const Json* pieces = metadata.findMember("pieces");
    const bool hasCurves = curves && curves->is_array();
    const bool hasPieces = pieces && pieces->is_array();
    if (!hasCurves && !hasPieces) return metadata;
    Json copy = metadata;
    if (hasCurves) {
        Json list = Json::array();
        for (const Json& op : *curves) {
            if (!op.is_object()) continue;
            Json moved = op;
            for (const char* key : {"x", "ctrl1X", "ctrl2X"}) {
                if (const Json* v = op.findMember(key); v && v->is_number()) moved[key] = v->get<double>() + shift.x;
            }
            for (const char* key : {"y", "ctrl1Y", "ctrl2Y"}) {
                if (const Json* v = op.findMember(key); v && v->is_number()) moved[key] = v->get<double>() + shift.y;
            }
            list.push_back(std::move(moved));
        }
        copy["curves"] = std::move(list);
    }
    if (hasPieces) {
        Json list = Json::array();
        for (const Json& piece : *pieces) list.push_back(piece.is_object() ? pieceShifted_(piece, shift) : piece);
        copy["pieces"] = std::move(list);
    }
    return copy;
}

void PdfMeasurementEditorController::translateSelected(MarkPoint shift) {
    const std::vector<std::size_t> group = selectedGroupIndices_();
    if (group.empty()) return;
    // A rectangle's box is kept as read: its left may lie right of its right.
    MarkRect box{1, 1, 0, 0};
    bool first = true;
    for (std::size_t i : group) {
        const MarkRect b = annotations_[i]->getBoundingBox();
        const MarkRect n{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                         std::max(b.top, b.bottom)};
        box = first ? n
                    : MarkRect{std::min(box.left, n.left), std::min(box.top, n.top), std::max(box.right, n.right),
                               std::max(box.bottom, n.bottom)};
        first = false;
    }
    const MarkPoint limited{limitedShift(shift.x, box.left, box.right), limitedShift(shift.y, box.top, box.bottom)};
    if (limited.x == 0 && limited.y == 0) return;
    for (std::size_t i : group) {
        const AnnotationPtr& mark = annotations_[i];
        annotations_[i] = clone_(mark, {.delta = limited,
                                        .metadata = withDrawnGeometryShifted_(withoutSnapRecord_(mark->metadata), limited)});
    }
    moved_ = true;
    notifyListeners();
}

// ---- Handles ----

MarkRect PdfMeasurementEditorController::resizeRect_(const MarkRect& rect, std::ptrdiff_t handle, MarkPoint p) {
    MarkRect r = rect;
    if (handle == 0 || handle == 2) r.left = p.x;
    if (handle == 1 || handle == 3) r.right = p.x;
    if (handle == 0 || handle == 1) r.top = p.y;
    if (handle == 2 || handle == 3) r.bottom = p.y;
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

std::optional<std::vector<MarkPoint>> PdfMeasurementEditorController::handJoints_(const Annotation& mark) {
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (!freeform) return std::nullopt;
    const std::vector<AnnotationPiece> pieces = vondi::annotationPieces(mark.metadata);
    // Pieces that cannot be drawn leave the mark its plain points.
    if (!annotationPiecesUsable(pieces)) return std::nullopt;
    return handPieceJoints(pieces, freeform->points, freeform->isClosed);
}

AnnotationPtr PdfMeasurementEditorController::withHandPieces_(const AnnotationPtr& mark,
                                                              const std::vector<AnnotationPiece>& pieces) const {
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(mark.get());
    if (!freeform || pieces.empty() || !annotationPiecesUsable(pieces)) return nullptr;
    Json metadata = mark->metadata;
    metadata["pieces"] = annotationPiecesToJson(pieces);
    metadata["userCorrected"] = true;
    return clone_(mark, {.points = flattenedHandPieces_(pieces, freeform->isClosed), .metadata = std::move(metadata)});
}

AnnotationPtr PdfMeasurementEditorController::correctedByHand_(const AnnotationPtr& mark) const {
    const Json& metadata = mark->metadata;
    const std::vector<AnnotationPiece> pieces = vondi::annotationPieces(metadata);
    if (!metadata.contains("curves") && !metadata.contains("tracedPolylineIndex") &&
        !metadata.contains("derivedBoundary") && pieces.empty()) {
        return mark;
    }
    Json corrected = metadataWithoutTraceProvenance(metadata);
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(mark.get());
    if (freeform && allHand(pieces)) {
        const auto refitted = pieces.size() == edgeCount(*freeform)
                                  ? refitHandPieces(pieces, freeform->points, freeform->isClosed, pageSize)
                                  : std::nullopt;
        if (refitted) {
            corrected["pieces"] = annotationPiecesToJson(*refitted);
        } else {
            corrected.erase("pieces");
        }
    }
    return clone_(mark, {.metadata = std::move(corrected)});
}

std::optional<std::size_t> PdfMeasurementEditorController::selectedFreeform_() const {
    const auto index = validSelection_();
    if (!index || !dynamic_cast<const FreeformAnnotation*>(annotations_[*index].get())) return std::nullopt;
    return index;
}

void PdfMeasurementEditorController::resizeSelectedHandle(std::ptrdiff_t handle, MarkPoint position) {
    const auto index = validSelection_();
    if (!index || handle < 0 || !isFinitePoint(position)) return;
    const AnnotationPtr& mark = annotations_[*index];
    const MarkPoint p = clamped_(position);
    const auto h = static_cast<std::size_t>(handle);
    AnnotationPtr copy;
    if (dynamic_cast<const LinearAnnotation*>(mark.get())) {
        if (h == 0) copy = clone_(mark, {.startPoint = p});
        if (h == 1) copy = clone_(mark, {.endPoint = p});
    } else if (const auto* rect = dynamic_cast<const RectangleAnnotation*>(mark.get())) {
        if (h <= 3) copy = clone_(mark, {.rectangle = resizeRect_(rect->rectangle, handle, p)});
    } else if (const auto* oval = dynamic_cast<const OvalAnnotation*>(mark.get())) {
        if (h <= 3) copy = clone_(mark, {.boundingRect = resizeRect_(oval->boundingRect, handle, p)});
    } else if (const auto* freeform = dynamic_cast<const FreeformAnnotation*>(mark.get())) {
        if (auto joints = handJoints_(*mark)) {
            if (h < joints->size()) {
                (*joints)[h] = p;
                if (const auto refitted = refitHandPieces(vondi::annotationPieces(mark->metadata), *joints,
                                                          freeform->isClosed, pageSize)) {
                    copy = withHandPieces_(mark, *refitted);
                }
            }
        } else if (h < freeform->points.size()) {
            std::vector<MarkPoint> points = freeform->points;
            points[h] = p;
            copy = correctedByHand_(clone_(mark, {.points = std::move(points)}));
        }
    }
    if (copy) replaceInDrag_(*index, std::move(copy));
}

// ---- Bulges ----

std::vector<MarkPoint> PdfMeasurementEditorController::bulgeHandleMidpoints() const {
    const auto index = selectedFreeform_();
    if (!index) return {};
    const auto& mark = static_cast<const FreeformAnnotation&>(*annotations_[*index]);
    if (mark.points.size() <= 1) return {};
    const auto halfWay = [&](const AnnotationPiece& piece) {
        if (piece.isArc) {
            if (const auto half = traced_region_detail::pointAtHalfSweep(piece, pageSize)) return *half;
        }
        return midpoint(piece.start, piece.end);
    };
    std::vector<MarkPoint> handles;
    const std::vector<AnnotationPiece> pieces = vondi::annotationPieces(mark.metadata);
    if (handJoints_(mark)) {
        for (const AnnotationPiece& piece : pieces) handles.push_back(halfWay(piece));
        return handles;
    }
    const std::size_t n = mark.points.size();
    const bool drawable = annotationPiecesUsable(pieces);
    for (std::size_t i = 0; i < edgeCount(mark); ++i) {
        if (drawable && i < pieces.size() && pieces[i].isArc) {
            handles.push_back(halfWay(pieces[i]));
        } else {
            handles.push_back(midpoint(mark.points[i], mark.points[(i + 1) % n]));
        }
    }
    return handles;
}

void PdfMeasurementEditorController::dragBulgeHandle(std::ptrdiff_t side, MarkPoint position) {
    const auto index = selectedFreeform_();
    if (!index || side < 0 || !isFinitePoint(position)) return;
    const AnnotationPtr& mark = annotations_[*index];
    const auto& freeform = static_cast<const FreeformAnnotation&>(*mark);
    const MarkPoint p = clamped_(position);
    const auto s = static_cast<std::size_t>(side);
    std::vector<AnnotationPiece> pieces = vondi::annotationPieces(mark->metadata);
    AnnotationPtr copy;
    if (handJoints_(*mark)) {
        if (s >= pieces.size()) return;
        pieces[s] = pieceThrough_(pieces[s].start, p, pieces[s].end);
        copy = withHandPieces_(mark, pieces);
    } else {
        const std::size_t edges = edgeCount(freeform);
        if (s >= edges) return;
        const std::size_t n = freeform.points.size();
        if (pieces.size() != edges || !annotationPiecesUsable(pieces)) {
            pieces.clear();
            for (std::size_t i = 0; i < edges; ++i) {
                AnnotationPiece straight;
                straight.start = freeform.points[i];
                straight.end = freeform.points[(i + 1) % n];
                straight.from = "hand";
                pieces.push_back(straight);
            }
        }
        pieces[s] = pieceThrough_(freeform.points[s], p, freeform.points[(s + 1) % n]);
        Json metadata = mark->metadata;
        metadata["pieces"] = annotationPiecesToJson(pieces);
        metadata["userCorrected"] = true;
        copy = clone_(mark, {.metadata = std::move(metadata)});
    }
    if (copy) replaceInDrag_(*index, std::move(copy));
}

// ---- Labels ----

void PdfMeasurementEditorController::moveLabelBy(MarkIndex index, MarkPoint shift) {
    if (index < 0 || static_cast<std::size_t>(index) >= annotations_.size() || !isFinitePoint(shift)) return;
    const auto i = static_cast<std::size_t>(index);
    const AnnotationPtr& mark = annotations_[i];
    const std::optional<MarkPoint> anchor = vondi::AnnotationOverlayPainter::quantityAnchor(*mark);
    if (!anchor || !isFinitePoint(*anchor)) return;
    const MarkPoint current =
        vondi::readOrNothing([&] { return vondi::annotationLabelOffset(mark->metadata); }).value_or(MarkPoint{0, 0});
    const MarkPoint origin{anchor->x - current.x, anchor->y - current.y};
    const MarkPoint placed = clamped_({anchor->x + shift.x, anchor->y + shift.y});
    MarkPoint offset{placed.x - origin.x, placed.y - origin.y};
    // Close to its anchor the label snaps back onto it.
    if (std::hypot(offset.x, offset.y) <= 0.004) offset = {0, 0};
    if (offset == current) return;
    replaceInDrag_(i, clone_(mark, {.metadata = withAnnotationLabelOffset(mark->metadata, offset)}));
}

// ---- Vertices ----

bool PdfMeasurementEditorController::canDeleteVertexOf_(const Annotation& mark) {
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (!freeform || handJoints_(mark)) return false;
    return freeform->points.size() > (freeform->isClosed ? 3u : 2u);
}

void PdfMeasurementEditorController::insertVertexOnEdge(std::ptrdiff_t edge, MarkPoint position) {
    const auto index = selectedFreeform_();
    if (!index || edge < 0 || !isFinitePoint(position)) return;
    const AnnotationPtr mark = annotations_[*index];
    const auto& freeform = static_cast<const FreeformAnnotation&>(*mark);
    if (handJoints_(*mark) || static_cast<std::size_t>(edge) >= freeform.points.size()) return;
    snapshot_();
    std::vector<MarkPoint> points = freeform.points;
    points.insert(points.begin() + edge + 1, clamped_(position));
    AnnotationPtr copy = correctedByHand_(clone_(mark, {.points = std::move(points)}));
    annotations_[*index] = copy;
    afterMutation_();
    if (onShapeSettled) onShapeSettled(copy);
}

void PdfMeasurementEditorController::deleteVertex(std::ptrdiff_t vertex) {
    const auto index = selectedFreeform_();
    if (!index || vertex < 0) return;
    const AnnotationPtr mark = annotations_[*index];
    const auto& freeform = static_cast<const FreeformAnnotation&>(*mark);
    if (!canDeleteVertexOf_(*mark) || static_cast<std::size_t>(vertex) >= freeform.points.size()) return;
    snapshot_();
    std::vector<MarkPoint> points = freeform.points;
    points.erase(points.begin() + vertex);
    AnnotationPtr copy = correctedByHand_(clone_(mark, {.points = std::move(points)}));
    annotations_[*index] = copy;
    afterMutation_();
    if (onShapeSettled) onShapeSettled(copy);
}

}  // namespace quillory
