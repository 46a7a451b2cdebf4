#pragma once

// The display-free rules of a sweep: the bounds that decide which swept
// areas lap, whether a cut took enough off to use it, and the sweep's toast.

#include "vondi_common/models/annotation_geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct TracedRegion;

// The smallest rectangle holding every point; none for no points.
std::optional<vondi::MarkRect> boundsOf(const std::vector<vondi::MarkPoint>& points);
// Strictly overlapping bounds: bounds that only touch do not overlap, and none overlaps nothing.
bool boundsOverlap(const std::optional<vondi::MarkRect>& a, const std::optional<vondi::MarkRect>& b);
// A cut that took off less than half a percent of a measured area leaves the swept area as it was.
bool cutLeavesAreaAsSwept(double sweptAreaM2, double cutAreaM2);
// The regions' point counts as "[2, 1]", for the logs.
std::string regionPointCounts(const std::vector<TracedRegion>& regions);
// `swept` as the tool returned them, `final` as handed to the editor.
std::string sweepToast(const std::vector<TracedRegion>& swept, const std::vector<TracedRegion>& final, bool asOneTakeOff,
                       bool joined);

}  // namespace quillory
