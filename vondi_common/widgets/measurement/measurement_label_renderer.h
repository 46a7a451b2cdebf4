#pragma once

// Measurement labels: small coloured chips with centred text that move aside
// or drop when the labels already drawn in the same paint pass crowd them.

#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The boxes of the labels drawn so far in one paint pass, in drawing order.
// A grid over them answers the collision test; the answer is the one a scan
// of the whole list would give.
class LabelOccupiedList {
public:
    void append(const CanvasRect& box);
    const std::vector<CanvasRect>& boxes() const { return boxes_; }
    std::size_t size() const { return boxes_.size(); }
    bool empty() const { return boxes_.empty(); }
    void clear();
    // Whether any box shares an interior with `box`.
    bool overlapsAny(const CanvasRect& box) const;

private:
    struct CellRange {
        std::int64_t x0, y0, x1, y1;
    };
    static std::optional<CellRange> cellsOf(const CanvasRect& box);
    // Grows the grid's window over the range; false when it would grow too large.
    bool cover(const CellRange& range);

    std::vector<CanvasRect> boxes_;
    // The grid's window of cells, row by row, from cell (x0_, y0_).
    std::int64_t x0_ = 0, y0_ = 0, columns_ = 0, rows_ = 0;
    std::vector<std::vector<std::uint32_t>> cells_;
    // Boxes too large or too far out for the grid.
    std::vector<std::uint32_t> loose_;
};

struct MeasurementLabelChip {
    std::string text;
    std::uint32_t color = 0;
};

// A label as the crowding pass placed it: enough to paint it again unchanged.
struct MeasurementPlacedLabel {
    // Valid UTF-8 already.
    std::string text;
    CanvasRect box;
    double fontSize = 0;
    // The chip's size before any rotation.
    double chipWidth = 0;
    double textHeight = 0;
    std::uint32_t chipColor = 0;
    bool rotated = false;
};

struct MeasurementLabelOptions {
    bool rotated = false;
    bool isArea = false;
    std::optional<double> maxWidth;
    LabelOccupiedList* occupied = nullptr;
    bool dropIfCrowded = false;
    // When set, a label whose box lies wholly outside it takes its place
    // among the occupied boxes but is not painted.
    const CanvasRect* paintedWithin = nullptr;
    // When set, every label not dropped is added to it, painted or not.
    std::vector<MeasurementPlacedLabel>* placed = nullptr;
};

class MeasurementLabelRenderer {
public:
    // The label box as drawn, or none when the label was dropped.
    static std::optional<CanvasRect> drawLabel(MeasurementCanvas& canvas, std::string_view text, CanvasPoint center,
                                               std::uint32_t areaColor, std::uint32_t lengthColor,
                                               const MeasurementLabelOptions& options = {});
    // A column of area chips from `center` down, each touching the one above.
    static void drawStacked(MeasurementCanvas& canvas, const std::vector<MeasurementLabelChip>& labels,
                            CanvasPoint center, std::uint32_t lengthColor, LabelOccupiedList& occupied,
                            const CanvasRect* paintedWithin = nullptr,
                            std::vector<MeasurementPlacedLabel>* placed = nullptr);
    // Paints a placed label again, as drawLabel painted it.
    static void paintPlaced(MeasurementCanvas& canvas, const MeasurementPlacedLabel& label);
    // Whether the placed label's ink reaches the rectangle.
    static bool reaches(const MeasurementPlacedLabel& label, const CanvasRect& within);

private:
    // The box moved to the first nearby free spot, or unmoved when none is free.
    static CanvasRect steppedClear(const CanvasRect& box, const LabelOccupiedList& occupied);
};

class OverlayLabelChip {
public:
    // A rounded chip over the rectangle, outlined in its text colour at alpha 0.45.
    static void paint(MeasurementCanvas& canvas, const CanvasRect& rect, std::uint32_t color);
    // Opaque black or white, whichever contrasts more (black on a tie).
    static std::uint32_t textColorFor(std::uint32_t color);
};

// The text made valid UTF-8, bad bytes replaced.
std::string validUtf8Text(std::string_view text);

}  // namespace vondi
