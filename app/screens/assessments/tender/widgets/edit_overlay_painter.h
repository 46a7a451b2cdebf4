#pragma once

// Paints what exists only while a drawing page is edited: the editor's
// working marks through the annotation overlay painter, the shape being
// drawn, the selected mark's handles, the snap target, dragged boxes and
// pointer paths, pending and combine picks, the drawing's candidates, the
// offered spaces and the previous shapes of marks changed in the session.
//
// The canvas is the page on screen: (0, 0) is its top-left corner and the
// size is its size in logical pixels, so page fractions times the size are
// canvas pixels. Boxes and the pointer path come in canvas pixels. Layers
// 1 to 6 (veil, marks, previous shapes, offered spaces, walls view,
// candidates) change only with the controller's state, so the overlay may
// keep them as an image and paint only the dynamic layers over it.

#include "app/models/drawing_tool_replies.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class PdfMeasurementEditorController;

// A handle of a mark: which mark of the controller's list, which of its draggable handles.
struct EditOverlayHandle {
    std::ptrdiff_t markIndex = 0;
    std::ptrdiff_t handleIndex = 0;
    bool operator==(const EditOverlayHandle&) const = default;
};

// The candidate under the pointer, an element of the controller's
// candidates: its id, and for a candidate without one its address, which is
// compared and never read through.
struct EditOverlayHoveredCandidate {
    std::string id;
    const DrawingCandidate* object = nullptr;

    static EditOverlayHoveredCandidate of(const DrawingCandidate& candidate) { return {candidate.id, &candidate}; }
};

// What the overlay hands the painter besides its controller.
struct EditOverlayPainterInputs {
    std::optional<std::string> unitSystem;
    std::uint32_t areaLabelColor = 0xFFF59E0Bu;
    std::uint32_t lengthLabelColor = 0xFF3B82F6u;
    std::uint32_t primaryColor = 0xFF1E88E5u;
    vondi::MeasurementLabelDetail labelDetail = vondi::MeasurementLabelDetail::full;
    // The pointer path of the magnetic and fill tools: the overlay's own list,
    // which it appends to in place, and its length when these inputs were made.
    std::shared_ptr<const std::vector<vondi::CanvasPoint>> path;
    std::size_t pathLength = 0;
    // Dragged by the alike, count and frame tools, and for box selection.
    std::optional<vondi::CanvasRect> toolBox;
    std::optional<vondi::CanvasRect> selectBox;
    // The fill brush's width with the fill tool.
    double pathWidth = 16;
    std::optional<EditOverlayHandle> hoveredHandle;
    std::optional<PageSpace> hoveredSpace;
    std::optional<EditOverlayHoveredCandidate> hoveredCandidate;
    // A page fraction.
    std::optional<CandidateSnap> snapTarget;
    // Passed to the saved-mark painter; none for a set not used.
    std::optional<vondi::AnnotationIdSet> hiddenLayers;
    std::optional<vondi::AnnotationIdSet> hiddenAnnotationIds;
    std::optional<vondi::AnnotationIdSet> shownAnnotationIds;
    std::optional<vondi::AnnotationIdSet> focusedAnnotationIds;
    std::optional<vondi::AnnotationIdSet> highlightedIds;

    void setPath(std::shared_ptr<const std::vector<vondi::CanvasPoint>> points) {
        pathLength = points ? points->size() : 0;
        path = std::move(points);
    }
};

class EditOverlayPainter {
public:
    static constexpr double kVeilAlpha = 0.7;
    static constexpr double kHandleRadius = 6;
    static constexpr double kCloseRingRadius = 14;
    static constexpr double kBadgeRadius = 11;

    // Takes its copies of the controller's box, space and candidate picks.
    EditOverlayPainter(const PdfMeasurementEditorController& controller, EditOverlayPainterInputs inputs);

    const EditOverlayPainterInputs& inputs() const { return inputs_; }

    // Whether anything this painter paints from differs from the previous
    // painter's; every controller notification repaints besides.
    bool shouldRepaint(const EditOverlayPainter& previous) const;

    void paint(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    // Layers 1 to 6, leaving out the given marks (those being dragged).
    void paintStatic(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                     const std::vector<vondi::AnnotationPtr>& leftOut = {}) const;
    // Layers 7 to 14.
    void paintDynamic(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    // Only the given marks with their own labels: what a drag paints over
    // the kept image of the rest.
    void paintOnly(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                   const std::vector<vondi::AnnotationPtr>& marks) const;

    // The mark a dragged line, rectangle, boundary or circle draft shows, or none.
    vondi::AnnotationPtr draftAnnotation() const;

    // Whether layers 1 to 6 hold only the marks (no veil, draft, previous
    // shapes, offered spaces, walls or candidates).
    bool staticLayersAreOnlyMarks() const;
    // paintStatic of only the marks, from copies: it may run on a worker.
    std::function<void(vondi::MeasurementCanvas&)> detachedMarksPainting(vondi::MarkSize size) const;

private:
    void paintMarks(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                    std::vector<vondi::AnnotationPtr> marks) const;
    vondi::AnnotationOverlayData overlayData(std::vector<vondi::AnnotationPtr> marks) const;

    // Drafts, selection and handles.
    void paintPolygonDraft(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintPendingPick(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintSweep(vondi::MeasurementCanvas& canvas) const;
    void paintDashedBox(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                        const std::optional<vondi::CanvasRect>& box) const;
    void paintBoxSelect(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintSelection(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintSnapTarget(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;

    // Candidates, spaces and previous shapes.
    void paintCombinePicks(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintPickBadge(vondi::MeasurementCanvas& canvas, vondi::CanvasPoint centre, std::size_t number) const;
    void paintCandidates(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintCandidateRoom(vondi::MeasurementCanvas& canvas, vondi::MarkSize size, const DrawingCandidate& room,
                            bool hovered) const;
    void paintCandidateOpening(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                               const DrawingCandidate& opening, bool hovered) const;
    void paintCandidateWall(vondi::MeasurementCanvas& canvas, vondi::MarkSize size, const DrawingCandidate& wall,
                            bool hovered, std::optional<std::size_t> pickNumber) const;
    void paintWallsView(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintOfferedSpaces(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void paintOfferedSpaceLabel(vondi::MeasurementCanvas& canvas, vondi::CanvasPoint at,
                                const PageSpace& space) const;
    void paintPreviousShapes(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    void strokeDashed(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                      const std::vector<vondi::CanvasPoint>& points, bool closed) const;
    void paintGhostChip(vondi::MeasurementCanvas& canvas, vondi::CanvasPoint centre, const std::string& text) const;

    // Geometry shared by both halves. Page fractions to canvas pixels, held
    // within a bound far outside the page; none when a point is not finite.
    static std::optional<std::vector<vondi::CanvasPoint>> onScreen(const std::vector<vondi::MarkPoint>& points,
                                                                   vondi::MarkSize size);
    static vondi::CanvasPoint onScreen(vondi::MarkPoint point, vondi::MarkSize size);
    static bool finite(vondi::CanvasPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }
    static vondi::CanvasPath polyline(const std::vector<vondi::CanvasPoint>& points, bool closed);
    static vondi::CanvasPath circle(vondi::CanvasPoint centre, double radius);
    // A mark's defining points in canvas pixels, a rectangle's corners taken around.
    static std::optional<std::vector<vondi::CanvasPoint>> outlineOf(const vondi::Annotation& mark,
                                                                    vondi::MarkSize size);
    // Dashes of 6 every 10 pixels from a, the last cut at b; only those
    // that reach the canvas are built.
    static void drawDashedLine(vondi::MeasurementCanvas& canvas, vondi::MarkSize size, vondi::CanvasPoint a,
                               vondi::CanvasPoint b, const vondi::CanvasStroke& stroke);

    const PdfMeasurementEditorController& controller_;
    EditOverlayPainterInputs inputs_;
    std::vector<std::string> boxPicks_;
    std::vector<std::int64_t> spacePicks_;
    std::vector<std::string> candidatePicks_;
};

}  // namespace quillory
