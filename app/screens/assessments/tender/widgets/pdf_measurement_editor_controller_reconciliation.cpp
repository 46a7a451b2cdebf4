// The server's disagreements with drawn marks, the shapes as the session
// opened, and the reconciliation of the working list with a save's reply.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "app/screens/assessments/widgets/measurement_result_inputs.h"

#include <algorithm>
#include <utility>

namespace quillory {

using vondi::Annotation;
using vondi::AnnotationPtr;
using vondi::Json;
using vondi::LinearAnnotation;
using vondi::MarkPoint;

namespace {

Json pointsJson(const Annotation& mark) {
    Json points = Json::array();
    for (const MarkPoint& p : mark.getDefininingPoints()) points.push_back(Json::array({p.x, p.y}));
    return points;
}

std::string written(const Json& json) {
    std::string text;
    json.writeTo(text);
    return text;
}

}  // namespace

std::string PdfMeasurementEditorController::reviewDefinition_(const Annotation& mark) const {
    // The writer's text of {"type", "points", "metadata" without the keys
    // that do not change the shape, "scaleDenominator", "paperFormat"},
    // written member by member so that the metadata is not copied.
    std::string text = "{\"type\":";
    Json(std::string(mark.type.name())).writeTo(text);
    text += ",\"points\":";
    pointsJson(mark).writeTo(text);
    text += ",\"metadata\":{";
    bool first = true;
    if (mark.metadata.is_object()) {
        for (const auto& [key, value] : mark.metadata.items()) {
            if (key == "drawingAgreement" || key == "measurement" || key == "labelOffset") continue;
            if (!std::exchange(first, false)) text += ',';
            Json(key).writeTo(text);
            text += ':';
            value.writeTo(text);
        }
    }
    text += "},\"scaleDenominator\":";
    (scaleDenominator_ ? Json(*scaleDenominator_) : Json()).writeTo(text);
    text += ",\"paperFormat\":";
    (paperFormat_ ? Json(*paperFormat_) : Json()).writeTo(text);
    text += '}';
    return text;
}

std::string PdfMeasurementEditorController::adoptionDefinition_(const Annotation& mark) {
    Json definition = Json::object();
    definition["points"] = pointsJson(mark);
    definition["metadata"] = mark.metadata;
    // A rename or a recolour leaves points and metadata alone; without these
    // the saved version would undo it.
    definition["label"] = mark.label ? Json(*mark.label) : Json();
    definition["paint"] = mark.paint.toJson();
    return written(definition);
}

void PdfMeasurementEditorController::rememberOpeningObjects_() {
    openingObjects_.clear();
    for (const auto& [id, shape] : openingShapes_) openingObjects_.insert(shape.get());
}

void PdfMeasurementEditorController::rememberOpeningShapes_() {
    openingShapes_.clear();
    for (const AnnotationPtr& mark : annotations_) openingShapes_.insert_or_assign(mark->id, mark);
    rememberOpeningObjects_();
    disagreements_.clear();
    for (const AnnotationPtr& mark : annotations_) hydrateDisagreement_(mark);
}

void PdfMeasurementEditorController::recordDisagreement_(const AnnotationPtr& mark, DrawingDisagreement disagreement) {
    disagreements_.insert_or_assign(
        mark->id, JudgedMark{std::move(disagreement), reviewDefinition_(*mark), mark, scaleDenominator_, paperFormat_});
}

void PdfMeasurementEditorController::hydrateDisagreement_(const AnnotationPtr& mark) {
    disagreements_.erase(mark->id);
    std::optional<DrawingDisagreement> disagreement;
    try {
        disagreement = DrawingDisagreement::fromAnnotation(*mark);
    } catch (const std::exception&) {
        // A malformed agreement record is no disagreement.
        return;
    }
    if (!disagreement || disagreement->kept) return;
    recordDisagreement_(mark, std::move(*disagreement));
}

std::vector<std::pair<std::string, DrawingDisagreement>> PdfMeasurementEditorController::disagreements() const {
    std::vector<std::pair<std::string, DrawingDisagreement>> current;
    if (disagreements_.empty()) return current;
    for (const AnnotationPtr& mark : annotations_) {
        const auto found = disagreements_.find(mark->id);
        if (found == disagreements_.end()) continue;
        const JudgedMark& judged = found->second;
        // A mark is never changed in place but for its id, which is the key here.
        const bool sameShape = judged.mark == mark && judged.scaleDenominator == scaleDenominator_ &&
                               judged.paperFormat == paperFormat_;
        if (!sameShape && judged.definition != reviewDefinition_(*mark)) continue;
        current.emplace_back(mark->id, judged.disagreement);
    }
    return current;
}

void PdfMeasurementEditorController::flagDisagreement(const std::vector<std::string>& annotationIds,
                                                      const DrawingDisagreement& disagreement) {
    const std::unordered_set<std::string> ids(annotationIds.begin(), annotationIds.end());
    bool matched = false;
    for (const AnnotationPtr& mark : annotations_) {
        if (!ids.contains(mark->id)) continue;
        matched = true;
        if (disagreement.kept) {
            disagreements_.erase(mark->id);
        } else {
            recordDisagreement_(mark, disagreement);
        }
    }
    if (matched) notifyListeners();
}

std::vector<ChangedShape> PdfMeasurementEditorController::changedShapes() const {
    std::vector<ChangedShape> changed;
    if (openingShapes_.empty()) return changed;
    for (const AnnotationPtr& mark : annotations_) {
        // Marks are never changed in place (but for their id), so an opening
        // object is its own opening shape.
        if (openingObjects_.contains(mark.get())) continue;
        const auto found = openingShapes_.find(mark->id);
        if (found == openingShapes_.end()) continue;
        if (vondi::markGeometryKey(*mark) != vondi::markGeometryKey(*found->second)) {
            changed.push_back({mark, found->second});
        }
    }
    return changed;
}

void PdfMeasurementEditorController::adoptAnnotationIds(const std::vector<std::pair<std::string, std::string>>& ids) {
    if (ids.empty()) return;
    std::unordered_map<std::string, std::string> map;
    for (const auto& [from, to] : ids) map.insert_or_assign(from, to);
    bool changed = false;
    const auto rewrite = [&](const std::vector<AnnotationPtr>& marks) {
        for (const AnnotationPtr& mark : marks) {
            const auto found = map.find(mark->id);
            if (found == map.end() || found->second == mark->id) continue;
            mark->id = found->second;
            changed = true;
        }
    };
    rewrite(annotations_);
    for (const Snapshot& s : undoStack_) rewrite(s);
    for (const Snapshot& s : redoStack_) rewrite(s);
    if (moveStart_) rewrite(*moveStart_);
    for (const auto& [from, to] : ids) {
        const auto found = openingShapes_.find(from);
        if (found == openingShapes_.end()) continue;
        AnnotationPtr shape = std::move(found->second);
        openingShapes_.erase(found);
        // Already rewritten when a list still holds the object.
        if (shape->id == from) shape->id = to;
        openingShapes_.insert_or_assign(to, std::move(shape));
    }
    rememberOpeningObjects_();
    if (changed) notifyListeners();
}

std::vector<std::string> PdfMeasurementEditorController::adoptSavedAnnotations(
    const std::vector<AnnotationPtr>& saved, std::vector<AnnotationPtr>& sent,
    const std::optional<std::string>& paperFormat, const std::optional<double>& scaleDenominator) {
    std::vector<std::string> adopted;
    if (scaleDenominator != scaleDenominator_ || paperFormat != paperFormat_) return adopted;
    std::unordered_map<std::string, AnnotationPtr> savedById;
    for (const AnnotationPtr& mark : saved) {
        if (mark) savedById.insert_or_assign(mark->id, mark);
    }
    // A sent mark's definition is made only when the editor holds another
    // object for it (an edit since the save began): the same object has the same one.
    std::unordered_map<std::string, const Annotation*> sentById;
    for (const AnnotationPtr& mark : sent) {
        if (mark) sentById.insert_or_assign(mark->id, mark.get());
    }
    std::unordered_set<std::string> taken;
    for (AnnotationPtr& mark : annotations_) {
        const auto savedMark = savedById.find(mark->id);
        if (savedMark == savedById.end()) continue;
        const auto sentMark = sentById.find(mark->id);
        if (sentMark == sentById.end()) continue;
        if (sentMark->second != mark.get() && adoptionDefinition_(*sentMark->second) != adoptionDefinition_(*mark)) continue;
        const std::string id = mark->id;
        mark = savedMark->second;
        hydrateDisagreement_(mark);
        if (taken.insert(id).second) adopted.push_back(id);
    }
    for (AnnotationPtr& mark : sent) {
        if (!mark) continue;
        if (const auto savedMark = savedById.find(mark->id); savedMark != savedById.end()) mark = savedMark->second;
    }
    if (!adopted.empty()) notifyListeners();
    return adopted;
}

std::vector<std::vector<MarkPoint>> PdfMeasurementEditorController::boundaryPaths() const {
    std::vector<std::vector<MarkPoint>> paths;
    for (const AnnotationPtr& mark : annotations_) {
        const auto* line = dynamic_cast<const LinearAnnotation*>(mark.get());
        if (!line) continue;
        const Json* type = mark->metadata.findMember("type");
        if (type && *type == "boundary") paths.push_back({line->startPoint, line->endPoint});
    }
    return paths;
}

}  // namespace quillory
