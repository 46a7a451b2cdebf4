// Colours and layers of new marks, and the properties of existing ones:
// colour, label, grouping, pitch and the fill tool's thickness.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "engine/async/clock.h"
#include "vondi_common/models/traced_region_metadata.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::AnnotationPaint;
using vondi::AnnotationPtr;
using vondi::Json;

DrawingLayerTarget PdfMeasurementEditorController::layerTarget_() const {
    DrawingLayerTarget target = readLayerTarget ? readLayerTarget() : DrawingLayerTarget{};
    if (!target.layer || target.color) return target;
    if (const auto found = layerColors_.find(*target.layer); found != layerColors_.end()) {
        target.color = found->second;
    }
    return target;
}

bool PdfMeasurementEditorController::pickWins_() const {
    return pickedColor_ && pickedColorLayer_ == layerTarget_().layer;
}

std::uint32_t PdfMeasurementEditorController::drawColor() const {
    const DrawingLayerTarget target = layerTarget_();
    if (pickedColor_ && pickedColorLayer_ == target.layer) return *pickedColor_;
    if (target.color) return *target.color;
    if (pickedColor_) return *pickedColor_;
    return kPalette[paletteIndex_ % 8];
}

void PdfMeasurementEditorController::advancePalette_() {
    if (!pickedColor_ && !layerTarget_().color) ++paletteIndex_;
}

AnnotationPaint PdfMeasurementEditorController::newPaint_() {
    const std::uint32_t color = drawColor();
    const DrawingLayerTarget target = layerTarget_();
    if (target.layer) layerColors_.try_emplace(*target.layer, color);
    return AnnotationPaint{color, kNewStrokeWidth, vondi::PaintingStyle::stroke};
}

AnnotationPtr PdfMeasurementEditorController::withPaintColor_(const AnnotationPtr& mark, std::uint32_t color) {
    AnnotationPaint paint = mark->paint;
    paint.color = color;
    if (!(paint.strokeWidth > 0)) paint.strokeWidth = kNewStrokeWidth;
    return clone_(mark, {.paint = paint});
}

Json PdfMeasurementEditorController::withCurrentLayer_(const Json& metadata) const {
    const DrawingLayerTarget target = layerTarget_();
    if (!target.layer || metadata.contains("layer")) return metadata;
    Json copy = metadata.is_object() ? metadata : Json::object();
    copy["layer"] = *target.layer;
    return copy;
}

void PdfMeasurementEditorController::setDrawColor(std::uint32_t color) {
    const std::vector<std::size_t> group = selectedGroupIndices_();
    if (group.empty()) {
        const std::optional<std::string> layer = layerTarget_().layer;
        if (pickedColor_ == color && pickedColorLayer_ == layer) return;
        pickedColor_ = color;
        pickedColorLayer_ = layer;
        notifyListeners();
        return;
    }
    if (std::all_of(group.begin(), group.end(), [&](std::size_t i) { return annotations_[i]->paint.color == color; })) {
        return;
    }
    snapshot_();
    for (std::size_t i : group) annotations_[i] = withPaintColor_(annotations_[i], color);
    afterMutation_();
}

void PdfMeasurementEditorController::setFillMM(double mm) {
    // std::clamp keeps a NaN, and the fill request would carry it.
    if (!std::isfinite(mm)) return;
    const double value = std::clamp(mm, 0.5, 20.0);
    if (value == fillMM_) return;
    fillMM_ = value;
    notifyListeners();
}

void PdfMeasurementEditorController::renameSelected(std::optional<std::string> label) {
    const std::vector<std::size_t> group = selectedGroupIndices_();
    if (group.empty()) return;
    snapshot_();
    for (std::size_t i : group) annotations_[i] = clone_(annotations_[i], {.label = label});
    afterMutation_();
}

std::size_t PdfMeasurementEditorController::renameBoxPicks(std::optional<std::string> label) {
    if (boxPicks_.empty()) return 0;
    snapshot_();
    std::size_t changed = 0;
    for (AnnotationPtr& mark : annotations_) {
        if (!boxPickSet_.contains(mark->id)) continue;
        mark = clone_(mark, {.label = changed == 0 ? label : std::nullopt});
        ++changed;
    }
    afterMutation_();
    return changed;
}

std::size_t PdfMeasurementEditorController::groupBoxPicks(std::optional<std::string> label) {
    if (boxPicks_.size() < 2) return 0;
    snapshot_();
    const std::string groupId = "grouped_" + std::to_string(engine::Clock::current().wallNowMicros());
    std::size_t grouped = 0;
    for (AnnotationPtr& mark : annotations_) {
        if (!boxPickSet_.contains(mark->id)) continue;
        Json metadata = mark->metadata.is_object() ? mark->metadata : Json::object();
        metadata["group"] = groupId;
        std::optional<std::string> newLabel = grouped == 0 ? (label ? label : mark->label) : std::nullopt;
        mark = clone_(mark, {.label = std::move(newLabel), .metadata = std::move(metadata)});
        ++grouped;
    }
    afterMutation_();
    return grouped;
}

std::size_t PdfMeasurementEditorController::deleteBoxPicks() {
    if (boxPicks_.empty()) return 0;
    snapshot_();
    const std::size_t before = annotations_.size();
    std::erase_if(annotations_, [&](const AnnotationPtr& mark) { return boxPickSet_.contains(mark->id); });
    boxPicks_.clear();
    boxPickSet_.clear();
    selectedIndex_.reset();
    afterMutation_();
    return before - annotations_.size();
}

void PdfMeasurementEditorController::setSelectedPitchDegrees(std::optional<double> degrees) {
    const auto index = validSelection_();
    if (!index) return;
    if (degrees && !std::isfinite(*degrees)) return;
    const AnnotationPtr& mark = annotations_[*index];
    Json metadata = mark->metadata.is_object() ? mark->metadata : Json::object();
    if (!degrees) {
        if (!metadata.contains("pitchDegrees")) return;
        metadata.erase("pitchDegrees");
    } else {
        metadata["pitchDegrees"] = *degrees;
    }
    snapshot_();
    annotations_[*index] = clone_(mark, {.metadata = std::move(metadata)});
    afterMutation_();
}

std::optional<double> PdfMeasurementEditorController::selectedPitchDegrees() const {
    const AnnotationPtr mark = selectedAnnotation();
    if (!mark) return std::nullopt;
    return vondi::readOrNothing([&] { return vondi::annotationPitchDegrees(mark->metadata); });
}

}  // namespace quillory
