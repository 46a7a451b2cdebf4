#pragma once

// Between the painter's drawables (view pixels of the photo's fitted
// rectangle) and stored marks (fractions of the photo), both ways. Marks made
// here get local ids ("annotation_<i>_<ms>"), never a server's "0x…".

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vondi {

// A stored text mark carries a transparent paint: its text comes back in the
// measurement red.
inline constexpr std::uint32_t kMeasurementDefaultColor = 0xFFF44336u;

class MeasurementAnnotationConverter {
public:
    // The marks of the drawables that convert, in order. Without a fitted
    // rectangle the fractions are of the image size from 0, 0. Nothing for an
    // image or a fitted rectangle without size.
    static std::vector<AnnotationPtr> drawablesToAnnotations(const std::vector<painter::Drawable>& drawables,
                                                             const MarkSize& imageSize,
                                                             const std::optional<MarkRect>& fittedRect);
    // One closed freeform mark per polygon of more than 2 view points, ids
    // numbered on from startIndex.
    static std::vector<AnnotationPtr> polygonsToAnnotations(const std::vector<std::vector<MarkPoint>>& polygons,
                                                            const MarkSize& imageSize, std::uint32_t color,
                                                            const std::optional<MarkRect>& fittedRect,
                                                            std::int64_t startIndex);
    // Drawables in image pixels for the marks that convert, in order.
    static std::vector<painter::Drawable> annotationsToDrawables(const std::vector<AnnotationPtr>& marks,
                                                                 const MarkSize& imageSize);

    static MarkPoint _normalizePoint(const MarkPoint& origin, const MarkSize& displayed, double x, double y);
};

}  // namespace vondi
