#pragma once

// What the mark editor's tests share: marks built in one line, a controller
// whose listener and onChanged write one log (so their order shows), and a
// door to the controller's own steps that the drawing tools will call.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "engine/async/listenable.h"
#include "vondi_common/models/annotation.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quillory {

struct PdfMeasurementEditorControllerAccess {
    using C = PdfMeasurementEditorController;
    static vondi::AnnotationPtr clone(const vondi::AnnotationPtr& mark, const MarkCloneOptions& options) {
        return C::clone_(mark, options);
    }
    static vondi::MarkPoint clamped(vondi::MarkPoint p) { return C::clamped_(p); }
    static std::string newId(const C& c) { return c.newId_(); }
    static vondi::AnnotationPaint newPaint(C& c) { return c.newPaint_(); }
    static void advancePalette(C& c) { c.advancePalette_(); }
    static std::vector<std::size_t> groupIndices(const C& c, std::optional<MarkIndex> i) { return c.groupIndices_(i); }
    static std::size_t undoDepth(const C& c) { return c.undoStack_.size(); }
    static std::size_t redoDepth(const C& c) { return c.redoStack_.size(); }
    // One step that adds a mark, as a committed draft does.
    static void add(C& c, vondi::AnnotationPtr mark) {
        c.snapshot_();
        c.annotations_.push_back(std::move(mark));
        c.afterMutation_();
    }
    // One step that moves mark i by delta, as a finished drag does.
    static void move(C& c, std::size_t i, vondi::MarkPoint delta) {
        c.snapshot_();
        c.annotations_[i] = C::clone_(c.annotations_[i], {.delta = delta});
        c.afterMutation_();
    }
    // One step that puts a mark in the place of mark i.
    static void put(C& c, std::size_t i, vondi::AnnotationPtr mark) {
        c.snapshot_();
        c.annotations_[i] = std::move(mark);
        c.afterMutation_();
    }
    static void placeVertex(C& c, vondi::MarkPoint p) { c.draftPoints_.push_back(p); }
    static void setDraftEnd(C& c, std::optional<vondi::MarkPoint> p) { c.draftEnd_ = p; }
    static void beginDrag(C& c) { c.moveStart_ = c.annotations_; }
    static std::vector<vondi::AnnotationPtr> moveStart(const C& c) { return c.moveStart_.value_or(C::Snapshot{}); }
    static std::vector<std::vector<vondi::AnnotationPtr>> history(const C& c) {
        auto all = c.undoStack_;
        all.insert(all.end(), c.redoStack_.begin(), c.redoStack_.end());
        return all;
    }
    static std::vector<std::string> openingShapeIds(const C& c) {
        std::vector<std::string> ids;
        for (const auto& [id, shape] : c.openingShapes_) ids.push_back(id + "=" + shape->id);
        return ids;
    }
};

namespace mark_editor_test {

using vondi::AnnotationPtr;
using vondi::AnnotationType;
using vondi::Json;
using vondi::MarkPoint;
using vondi::MarkRect;
using Access = PdfMeasurementEditorControllerAccess;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline std::shared_ptr<vondi::LinearAnnotation> line(std::string id, MarkPoint a, MarkPoint b,
                                                     Json metadata = Json::object()) {
    auto mark = std::make_shared<vondi::LinearAnnotation>(std::move(id), vondi::AnnotationPaint{}, a, b,
                                                          AnnotationType::line);
    mark->metadata = std::move(metadata);
    return mark;
}

inline std::shared_ptr<vondi::RectangleAnnotation> rect(std::string id, MarkRect r, Json metadata = Json::object()) {
    auto mark = std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{}, r,
                                                             AnnotationType::rectangle);
    mark->metadata = std::move(metadata);
    return mark;
}

inline std::shared_ptr<vondi::OvalAnnotation> oval(std::string id, MarkRect r) {
    return std::make_shared<vondi::OvalAnnotation>(std::move(id), vondi::AnnotationPaint{}, r, AnnotationType::oval);
}

inline std::shared_ptr<vondi::FreeformAnnotation> freeform(std::string id, std::vector<MarkPoint> points, bool closed,
                                                           Json metadata = Json::object()) {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{},
                                                            std::move(points), AnnotationType::freeform);
    mark->isClosed = closed;
    mark->metadata = std::move(metadata);
    return mark;
}

// The points of a freeform mark.
inline std::vector<MarkPoint> pointsOf(const AnnotationPtr& mark) {
    return dynamic_cast<const vondi::FreeformAnnotation&>(*mark).points;
}

inline std::vector<std::string> idsOf(const std::vector<AnnotationPtr>& marks) {
    std::vector<std::string> ids;
    for (const AnnotationPtr& mark : marks) ids.push_back(mark->id);
    return ids;
}

// What one case ends with: listener calls, onChanged calls, undo and redo depth.
struct Effects {
    int notified = 0;
    int changed = 0;
    std::size_t undo = 0;
    std::size_t redo = 0;

    bool operator==(const Effects&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Effects& e) {
        return out << "{notified " << e.notified << ", changed " << e.changed << ", undo " << e.undo << ", redo "
                   << e.redo << "}";
    }
};

// The controller with a recording listener and a counting onChanged.
class Editor {
public:
    DrawingLayerTarget layer;
    // "notify" and "changed" in the order they happened.
    std::vector<std::string> log;
    std::vector<AnnotationPtr> settled;
    std::vector<std::vector<AnnotationPtr>> awaiting;
    PdfMeasurementEditorController editor{[this] { return layer; }, [this] { log.push_back("changed"); },
                                          [this](const AnnotationPtr& m) { settled.push_back(m); },
                                          [this](const std::vector<AnnotationPtr>& m) { awaiting.push_back(m); }};

    Editor() : listening_(editor.addListener([this] { log.push_back("notify"); })) {}

    PdfMeasurementEditorController* operator->() { return &editor; }

    void start(std::vector<AnnotationPtr> marks, std::optional<double> scale = 100,
               std::optional<std::string> paper = "A1") {
        editor.startSession(std::move(marks), "page-1", 1, std::move(paper), "result-1", scale);
        log.clear();
    }

    Effects effects() const {
        Effects e;
        for (const std::string& entry : log) (entry == "notify" ? e.notified : e.changed)++;
        e.undo = Access::undoDepth(editor);
        e.redo = Access::redoDepth(editor);
        return e;
    }

private:
    engine::Subscription listening_;
};

}  // namespace mark_editor_test
}  // namespace quillory
