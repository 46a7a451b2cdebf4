#pragma once

// Draws the saved marks of one drawing page over the page image: outlines,
// translucent fills, halos of highlighted marks and their labels. Marks keep
// a constant size on screen whatever the zoom. Keeps nothing between calls
// unless the caller passes a label cache.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class AnnotationIdSet;
struct AnnotationOverlayData;

// The page's labels as the crowding pass placed them. Which labels show
// depends on the whole page, so a caller that repaints the same marks
// (scrolling, exposing, redrawing at one zoom) keeps one: later paints draw
// the placed labels that reach the visible area and skip the pass. It is
// filled again whenever the marks' list, the page's scale, the zoom, the
// page rectangle, the colours, the label detail, the unit system, the
// highlighted ids or a filter differ; marks are compared by identity, so a
// caller that edits a mark in place calls reset(). One per drawing area: the
// labels were measured with its canvas's fonts.
class AnnotationOverlayLabelCache {
public:
    AnnotationOverlayLabelCache();
    ~AnnotationOverlayLabelCache();
    AnnotationOverlayLabelCache(const AnnotationOverlayLabelCache&) = delete;
    AnnotationOverlayLabelCache& operator=(const AnnotationOverlayLabelCache&) = delete;

    void reset();

private:
    friend class AnnotationOverlayPainter;
    struct State;
    std::unique_ptr<State> state_;
};

// The sets a caller may pass; none (null) for a set it does not use.
struct AnnotationOverlayFilters {
    const AnnotationIdSet* focusedAnnotationIds = nullptr;
    const AnnotationIdSet* hiddenAnnotationIds = nullptr;
    // Layer names.
    const AnnotationIdSet* hiddenLayers = nullptr;
    bool showAllIndexAnnotations = false;
    const AnnotationIdSet* shownAnnotationIds = nullptr;
    const AnnotationIdSet* usedIndexAnnotationIds = nullptr;
    // The visible part of the canvas in its coordinates, when known: long
    // dashed lines are dashed only near it.
    std::optional<CanvasRect> clip;
    // Kept across paints by the caller; none for a one-off paint.
    AnnotationOverlayLabelCache* labelCache = nullptr;
};

class AnnotationOverlayPainter {
public:
    AnnotationOverlayPainter() = delete;

    static void paint(MeasurementCanvas& canvas, const CanvasRect& pageRect, std::uint32_t areaLabelColor,
                      const AnnotationOverlayData& data, std::uint32_t lengthLabelColor,
                      std::uint32_t highlightColor, double zoom, const AnnotationIdSet* highlightedIds,
                      MeasurementLabelDetail labelDetail, const std::optional<std::string>& unitSystem,
                      const AnnotationOverlayFilters& filters = {});

    // Where the mark's quantity label sits, in page fractions, or none.
    static std::optional<MarkPoint> quantityAnchor(const Annotation& mark);
};

}  // namespace vondi
