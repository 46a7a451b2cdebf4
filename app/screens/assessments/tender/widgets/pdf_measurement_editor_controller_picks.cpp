// Picks made for the server's drawing tools and the editor's own tools:
// wall candidates, page spaces, shapes to combine and box selections, with
// the lookups under the pointer.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "vondi_common/models/traced_region_metadata.h"

#include <algorithm>

namespace quillory {

using vondi::Annotation;
using vondi::AnnotationPtr;
using vondi::FreeformAnnotation;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::RectangleAnnotation;

namespace {

// Removes the first occurrence, or appends.
template <typename T>
void toggled(std::vector<T>& picks, const T& value) {
    if (const auto found = std::find(picks.begin(), picks.end(), value); found != picks.end()) {
        picks.erase(found);
    } else {
        picks.push_back(value);
    }
}

bool viewLaidOut(vondi::MarkSize size) { return size.width > 0 && size.height > 0; }

}  // namespace

void PdfMeasurementEditorController::setCandidates(std::optional<DrawingCandidatesResult> candidates) {
    candidates_ = std::move(candidates);
    candidatePicks_.clear();
    notifyListeners();
}

void PdfMeasurementEditorController::setPageSpaces(std::optional<PageSpacesResult> spaces) {
    pageSpaces_ = std::move(spaces);
    spacePicks_.clear();
    notifyListeners();
}

void PdfMeasurementEditorController::setWallsView(bool on) {
    if (wallsView_ == on) return;
    wallsView_ = on;
    notifyListeners();
}

void PdfMeasurementEditorController::setPendingPick(std::optional<MarkPoint> point) {
    if (pendingPick_ == point) return;
    pendingPick_ = point;
    notifyListeners();
}

bool PdfMeasurementEditorController::toggleCandidatePick(const DrawingCandidate& candidate) {
    const std::optional<DrawingCandidate> wall = fileableWallOf(candidate);
    if (!wall) return false;
    toggled(candidatePicks_, wall->id);
    notifyListeners();
    return true;
}

void PdfMeasurementEditorController::toggleSpacePick(const PageSpace& space) {
    toggled(spacePicks_, space.index);
    notifyListeners();
}

void PdfMeasurementEditorController::toggleCombinePick(const std::string& annotationId) {
    toggled(combinePicks_, annotationId);
    notifyListeners();
}

void PdfMeasurementEditorController::clearCandidatePicks() {
    if (candidatePicks_.empty()) return;
    candidatePicks_.clear();
    notifyListeners();
}

void PdfMeasurementEditorController::clearSpacePicks() {
    if (spacePicks_.empty()) return;
    spacePicks_.clear();
    notifyListeners();
}

void PdfMeasurementEditorController::clearBoxPicks() {
    if (boxPicks_.empty()) return;
    boxPicks_.clear();
    boxPickSet_.clear();
    notifyListeners();
}

std::optional<MarkRect> PdfMeasurementEditorController::normalizedBounds_(const Annotation& mark) {
    // The bounding box spans the defining points of every kind of mark; only
    // a freeform mark can have none.
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (freeform && freeform->points.empty()) return std::nullopt;
    return orderedRect(mark.getBoundingBox());
}

void PdfMeasurementEditorController::setBoxPicks_(std::vector<std::string> ids) {
    boxPicks_ = std::move(ids);
    boxPickSet_ = std::unordered_set<std::string>(boxPicks_.begin(), boxPicks_.end());
}

std::size_t PdfMeasurementEditorController::pickIn(const MarkRect& box) {
    const MarkRect area = orderedRect(box);
    const auto holds = [&](MarkPoint p) { return area.left <= p.x && p.x < area.right && area.top <= p.y && p.y < area.bottom; };
    std::vector<std::string> found;
    std::unordered_set<std::string> foundSet;
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        const std::optional<MarkRect> bounds = normalizedBounds_(*annotations_[i]);
        if (!bounds || !holds(bounds->topLeft()) || !holds(bounds->bottomRight())) continue;
        for (std::size_t member : groupIndices_(static_cast<MarkIndex>(i))) {
            const std::string& id = annotations_[member]->id;
            if (foundSet.insert(id).second) found.push_back(id);
        }
    }
    if (foundSet == boxPickSet_) return boxPicks_.size();
    setBoxPicks_(std::move(found));
    if (!boxPicks_.empty()) selectedIndex_.reset();
    notifyListeners();
    return boxPicks_.size();
}

std::optional<DrawingCandidate> PdfMeasurementEditorController::fileableWallOf(const DrawingCandidate& candidate) const {
    const DrawingCandidate* wall = nullptr;
    switch (candidate.kind) {
    case CandidateKind::wall:
        wall = &candidate;
        break;
    case CandidateKind::opening:
        wall = candidates_ ? candidates_->byId(candidate.hostWallId) : nullptr;
        break;
    case CandidateKind::space:
        break;
    }
    if (!wall || !wall->filable) return std::nullopt;
    return *wall;
}

std::optional<DrawingCandidate> PdfMeasurementEditorController::candidateAt(MarkPoint point) const {
    if (!candidates_ || !viewLaidOut(viewSize)) return std::nullopt;
    const DrawingCandidate* found =
        candidates_->candidateAt(point, viewSize, [this](double mm) { return thicknessPx(mm); });
    if (!found) return std::nullopt;
    return *found;
}

std::optional<CandidateSnap> PdfMeasurementEditorController::candidateSnapAt(MarkPoint point) const {
    if (!candidates_ || !viewLaidOut(viewSize)) return std::nullopt;
    return CandidateSnapping::snapTo(*candidates_, point, viewSize);
}

std::optional<PageSpace> PdfMeasurementEditorController::spaceAt(MarkPoint point) const {
    if (!pageSpaces_) return std::nullopt;
    const PageSpace* found = pageSpaces_->spaceAt(point);
    if (!found) return std::nullopt;
    return *found;
}

std::optional<MarkIndex> PdfMeasurementEditorController::markIndexOfWall(const DrawingCandidate& candidate) const {
    if (candidate.markId.empty()) return std::nullopt;
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        if (annotations_[i]->id == candidate.markId) return static_cast<MarkIndex>(i);
    }
    return std::nullopt;
}

std::vector<DrawingCandidate> PdfMeasurementEditorController::pickedCandidates() const {
    std::vector<DrawingCandidate> picked;
    if (!candidates_) return picked;
    for (const std::string& id : candidatePicks_) {
        if (const DrawingCandidate* candidate = candidates_->byId(id)) picked.push_back(*candidate);
    }
    return picked;
}

std::vector<PageSpace> PdfMeasurementEditorController::pickedSpaces() const {
    std::vector<PageSpace> picked;
    if (!pageSpaces_) return picked;
    std::unordered_map<std::int64_t, const PageSpace*> byIndex;
    for (const PageSpace& space : pageSpaces_->spaces) byIndex.insert_or_assign(space.index, &space);
    for (std::int64_t index : spacePicks_) {
        if (const auto found = byIndex.find(index); found != byIndex.end()) picked.push_back(*found->second);
    }
    return picked;
}

std::vector<PickedShape> PdfMeasurementEditorController::combinePickedShapes() const {
    std::vector<PickedShape> shapes;
    for (const std::string& id : combinePicks_) {
        const auto mark = std::find_if(annotations_.begin(), annotations_.end(),
                                       [&](const AnnotationPtr& m) { return m->id == id; });
        if (mark == annotations_.end()) continue;
        std::optional<std::vector<MarkPoint>> ring = enclosedRing(**mark);
        if (!ring) continue;
        shapes.push_back({vondi::readOrNothing([&] { return vondi::annotationHoles((*mark)->metadata); }),
                          std::move(*ring)});
    }
    return shapes;
}

std::optional<std::vector<MarkPoint>> PdfMeasurementEditorController::enclosedRing(const Annotation& mark) {
    if (const auto* rect = dynamic_cast<const RectangleAnnotation*>(&mark)) {
        const MarkRect r = orderedRect(rect->rectangle);
        return std::vector<MarkPoint>{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    }
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (!freeform) return std::nullopt;
    const vondi::Json* type = mark.metadata.findMember("type");
    if (type && *type == "text") return std::nullopt;
    const bool polygon = type && *type == "polygon";
    if (!(freeform->isClosed || polygon) || freeform->points.size() <= 2) return std::nullopt;
    return freeform->points;
}

bool PdfMeasurementEditorController::selectedEnclosesArea() const {
    const AnnotationPtr mark = selectedAnnotation();
    return mark && enclosedRing(*mark).has_value();
}

}  // namespace quillory
