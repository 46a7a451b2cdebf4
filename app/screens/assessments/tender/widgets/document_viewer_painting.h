#pragma once

// What the viewer paints over a page besides the saved marks: the outline the
// drawing itself encloses for a compared schedule mark, dashed by hand, and
// the ids of the marks that line items take quantities from.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillory {

struct TakeoffScheduleMark;

inline constexpr double kComparedDashOn = 6;
inline constexpr double kComparedDashOff = 4;
inline constexpr double kComparedStrokeWidth = 1.5;
inline constexpr double kComparedFillAlpha = 0.08;

// The straight contours of the path cut into dashes of 6 on and 4 off, each a
// piece of its own; a contour shorter than a dash is one dash. With a visible
// rectangle, only the dashes that reach it are made, so a vast contour costs
// no more than the part on screen.
vondi::CanvasPath dashedOutline(const vondi::CanvasPath& path, const vondi::CanvasRect* visible = nullptr);

// The compared outline of the mark on a canvas already in screen pixels: the
// page rectangle is at the zoom the canvas shows. Ring and holes of fewer
// than 3 points are left out, points that are not finite skipped and
// coordinates held near the page; the label reads "drawing: 12.50 m²".
void paintComparedOutline(vondi::MeasurementCanvas& canvas, const vondi::CanvasRect& pageRect,
                          const TakeoffScheduleMark& mark, std::uint32_t errorColor,
                          const vondi::CanvasRect* visible = nullptr);

// The trimmed, non-empty mark ids of every line item's sources, through the whole tree.
std::set<std::string> usedAnnotationIds(const std::vector<vondi::LineItemPtr>& lineItems);

}  // namespace quillory
