#pragma once

// Draws the saved marks of one drawing page over the page image: outlines,
// translucent fills, halos of highlighted marks and their labels. Marks keep
// a constant size on screen whatever the zoom. Keeps nothing between calls.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

class AnnotationIdSet;
struct AnnotationOverlayData;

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
