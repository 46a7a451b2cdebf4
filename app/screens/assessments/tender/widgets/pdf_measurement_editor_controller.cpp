// Sessions, tools, selection, deletion, undo and redo, and copying marks.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "engine/async/clock.h"
#include "vondi_common/models/traced_region_metadata.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::Annotation;
using vondi::AnnotationPtr;
using vondi::FreeformAnnotation;
using vondi::Json;
using vondi::LinearAnnotation;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::OvalAnnotation;
using vondi::RectangleAnnotation;

namespace {

MarkPoint shifted(MarkPoint p, MarkPoint delta) { return {p.x + delta.x, p.y + delta.y}; }

MarkRect shifted(const MarkRect& r, MarkPoint delta) {
    return {r.left + delta.x, r.top + delta.y, r.right + delta.x, r.bottom + delta.y};
}

}  // namespace

PdfMeasurementEditorController::PdfMeasurementEditorController(ReadLayerTarget readLayerTarget, OnChanged onChanged,
                                                               OnShapeSettled onShapeSettled,
                                                               OnAwaitFiling onAwaitFiling)
    : readLayerTarget(std::move(readLayerTarget)),
      onChanged(std::move(onChanged)),
      onShapeSettled(std::move(onShapeSettled)),
      onAwaitFiling(std::move(onAwaitFiling)) {}

void PdfMeasurementEditorController::startSession(std::vector<AnnotationPtr> marks,
                                                  std::optional<std::string> pdfPageId, std::int64_t pageNumber,
                                                  std::optional<std::string> paperFormat,
                                                  std::optional<std::string> measurementResultId,
                                                  std::optional<double> scaleDenominator) {
    pageNumber_ = pageNumber;
    pdfPageId_ = std::move(pdfPageId);
    measurementResultId_ = std::move(measurementResultId);
    scaleDenominator_ = scaleDenominator;
    paperFormat_ = std::move(paperFormat);
    std::erase(marks, nullptr);
    annotations_ = std::move(marks);
    rememberOpeningShapes_();
    tool_ = PdfMeasureTool::select;
    resetPageState_();
    notifyListeners();
}

void PdfMeasurementEditorController::resetPageState_() {
    selectedIndex_.reset();
    candidates_.reset();
    candidatePicks_.clear();
    // The spaces read belong to the page they were read on.
    pageSpaces_.reset();
    clearDrafts_();
    undoStack_.clear();
    redoStack_.clear();
    moveStart_.reset();
    moved_ = false;
}

void PdfMeasurementEditorController::endSession() {
    pageNumber_.reset();
    pdfPageId_.reset();
    measurementResultId_.reset();
    scaleDenominator_.reset();
    paperFormat_.reset();
    annotations_.clear();
    openingShapes_.clear();
    openingObjects_.clear();
    disagreements_.clear();
    wallsView_ = false;
    resetPageState_();
    notifyListeners();
}

void PdfMeasurementEditorController::setScale(std::optional<std::string> paperFormat, double scaleDenominator) {
    paperFormat_ = std::move(paperFormat);
    scaleDenominator_ = scaleDenominator;
    notifyListeners();
}

void PdfMeasurementEditorController::setTool(PdfMeasureTool tool) {
    if (tool_ == tool) return;
    tool_ = tool;
    clearDrafts_();
    if (tool != PdfMeasureTool::space) pageSpaces_.reset();
    if (tool != PdfMeasureTool::candidates) candidatePicks_.clear();
    if (tool != PdfMeasureTool::select) selectedIndex_.reset();
    notifyListeners();
}

void PdfMeasurementEditorController::select(std::optional<MarkIndex> index) {
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    notifyListeners();
}

void PdfMeasurementEditorController::selectById(const std::string& id) {
    const auto found = std::find_if(annotations_.begin(), annotations_.end(),
                                    [&](const AnnotationPtr& mark) { return mark->id == id; });
    if (found == annotations_.end()) {
        select(std::nullopt);
    } else {
        select(found - annotations_.begin());
    }
}

std::optional<std::size_t> PdfMeasurementEditorController::validSelection_() const {
    if (!selectedIndex_ || *selectedIndex_ < 0 || static_cast<std::size_t>(*selectedIndex_) >= annotations_.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*selectedIndex_);
}

std::optional<MarkIndex> PdfMeasurementEditorController::selectedIndex() const {
    const auto index = validSelection_();
    if (!index) return std::nullopt;
    return static_cast<MarkIndex>(*index);
}

AnnotationPtr PdfMeasurementEditorController::selectedAnnotation() const {
    const auto index = validSelection_();
    return index ? annotations_[*index] : nullptr;
}

void PdfMeasurementEditorController::stepHistory_(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
    if (from.empty()) return;
    to.push_back(std::move(annotations_));
    annotations_ = std::move(from.back());
    from.pop_back();
    selectedIndex_.reset();
    clearDrafts_();
    afterMutation_();
}

void PdfMeasurementEditorController::undo() { stepHistory_(undoStack_, redoStack_); }

void PdfMeasurementEditorController::redo() { stepHistory_(redoStack_, undoStack_); }

bool PdfMeasurementEditorController::hasDraft() const {
    return draftStart_.has_value() || !draftPoints_.empty() || !draftPieces_.empty();
}

void PdfMeasurementEditorController::cancelDrafts() {
    if (!hasDraft() && combinePicks_.empty() && spacePicks_.empty() && boxPicks_.empty()) return;
    clearDrafts_();
    notifyListeners();
}

void PdfMeasurementEditorController::replaceAnnotation(const std::string& id, AnnotationPtr mark) {
    if (!mark) return;
    const auto found = std::find_if(annotations_.begin(), annotations_.end(),
                                    [&](const AnnotationPtr& m) { return m->id == id; });
    if (found == annotations_.end()) return;
    const auto index = found - annotations_.begin();
    snapshot_();
    annotations_[index] = std::move(mark);
    // The definition goes with it: nothing reads one without its disagreement.
    disagreements_.erase(id);
    afterMutation_();
}

void PdfMeasurementEditorController::deleteSelected() {
    const std::vector<std::size_t> group = selectedGroupIndices_();
    if (group.empty()) return;
    snapshot_();
    for (auto it = group.rbegin(); it != group.rend(); ++it) annotations_.erase(annotations_.begin() + *it);
    selectedIndex_.reset();
    afterMutation_();
}

double PdfMeasurementEditorController::thicknessPx(double mm) const {
    if (!candidates_) return 0;
    const double scale = candidates_->scaleDenominator;
    const double pageWidth = pageSize.width;
    if (!(scale > 0) || !(pageWidth > 0)) return 0;
    const double px = mm / scale * 72.0 / 25.4 * viewSize.width / pageWidth;
    return std::isfinite(px) ? px : 0;
}

void PdfMeasurementEditorController::snapshot_() {
    undoStack_.push_back(annotations_);
    redoStack_.clear();
}

void PdfMeasurementEditorController::afterMutation_() {
    notifyListeners();
    if (onChanged) onChanged();
}

std::string PdfMeasurementEditorController::newId_() const {
    const std::int64_t micros = engine::Clock::current().wallNowMicros();
    // Whole milliseconds, rounded towards negative infinity.
    const std::int64_t millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    return "annotation_" + std::to_string(annotations_.size()) + "_" + std::to_string(millis);
}

void PdfMeasurementEditorController::clearDrafts_() {
    draftStart_.reset();
    draftEnd_.reset();
    pendingArcPoint_.reset();
    cursor_.reset();
    draftPoints_.clear();
    draftPieces_.clear();
    combinePicks_.clear();
    spacePicks_.clear();
    boxPicks_.clear();
    boxPickSet_.clear();
}

std::vector<std::size_t> PdfMeasurementEditorController::selectedGroupIndices_() const {
    if (!selectedIndex_) return {};
    return groupIndices_(selectedIndex_);
}

std::vector<std::size_t> PdfMeasurementEditorController::groupIndices_(std::optional<MarkIndex> index) const {
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= annotations_.size()) return {};
    const auto i = static_cast<std::size_t>(*index);
    const std::optional<std::string> group = vondi::annotationGroupId(annotations_[i]->metadata);
    if (!group) return {i};
    std::vector<std::size_t> members;
    for (std::size_t k = 0; k < annotations_.size(); ++k) {
        if (vondi::annotationGroupId(annotations_[k]->metadata) == group) members.push_back(k);
    }
    return members;
}

Json PdfMeasurementEditorController::withoutSnapRecord_(const Json& metadata) {
    if (!metadata.contains("snap") && !metadata.contains("sourceCandidate")) return metadata;
    Json copy = metadata;
    copy.erase("snap");
    copy.erase("sourceCandidate");
    return copy;
}

MarkPoint PdfMeasurementEditorController::clamped_(MarkPoint point) {
    return {std::clamp(point.x, 0.0, 1.0), std::clamp(point.y, 0.0, 1.0)};
}

AnnotationPtr PdfMeasurementEditorController::clone_(const AnnotationPtr& mark, const MarkCloneOptions& options) {
    if (!mark) return mark;
    const bool moves = options.delta.x != 0 || options.delta.y != 0;
    const bool geometryChanges = options.startPoint || options.endPoint || options.rectangle ||
                                 options.boundingRect || options.points || moves;
    std::shared_ptr<Annotation> copy;
    if (const auto* line = dynamic_cast<const LinearAnnotation*>(mark.get())) {
        auto c = std::make_shared<LinearAnnotation>(*line);
        c->startPoint = options.startPoint.value_or(shifted(line->startPoint, options.delta));
        c->endPoint = options.endPoint.value_or(shifted(line->endPoint, options.delta));
        copy = std::move(c);
    } else if (const auto* rect = dynamic_cast<const RectangleAnnotation*>(mark.get())) {
        auto c = std::make_shared<RectangleAnnotation>(*rect);
        c->rectangle = options.rectangle.value_or(shifted(rect->rectangle, options.delta));
        copy = std::move(c);
    } else if (const auto* oval = dynamic_cast<const OvalAnnotation*>(mark.get())) {
        auto c = std::make_shared<OvalAnnotation>(*oval);
        c->boundingRect = options.boundingRect.value_or(shifted(oval->boundingRect, options.delta));
        copy = std::move(c);
    } else if (const auto* freeform = dynamic_cast<const FreeformAnnotation*>(mark.get())) {
        auto c = std::make_shared<FreeformAnnotation>(*freeform);
        if (options.points) {
            c->points = *options.points;
        } else if (moves) {
            for (MarkPoint& p : c->points) p = shifted(p, options.delta);
        }
        copy = std::move(c);
    } else {
        return mark;
    }
    if (options.paint) copy->paint = *options.paint;
    if (options.label) copy->label = *options.label;
    if (options.metadata) {
        copy->metadata = *options.metadata;
    } else if (geometryChanges) {
        copy->metadata = withoutSnapRecord_(mark->metadata);
    }
    if (geometryChanges) copy->measurements.clear();
    return copy;
}

}  // namespace quillory
