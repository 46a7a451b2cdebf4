#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include "vondi_common/theme/tokens/argb.h"

#include <algorithm>
#include <cmath>
#include <glib.h>
#include <numbers>

namespace vondi {

namespace {

// About three label heights: on a crowded sheet each cell then holds few boxes.
constexpr double kCellSize = 64;
// Boxes spanning more cells than this per side, or lying beyond the grid's
// reach, are tested one by one.
constexpr std::int64_t kMaxCellsPerSide = 128;
constexpr double kGridReach = 1e12;
constexpr std::int64_t kGridMargin = 8;
constexpr std::int64_t kMaxGridCells = 1 << 20;

constexpr int kLabelWeight = 800;
constexpr double kAreaFontSize = 14;
constexpr double kLengthFontSize = 13;
constexpr double kSmallestFontSize = 8;
constexpr double kCrowdedFontSize = 10;
constexpr double kChipPadX = 8;
constexpr double kChipPadY = 3;
constexpr double kCollisionMargin = 2;
constexpr double kChipRadius = 4;
constexpr double kChipOutlineAlpha = 0.45;
// The chip's outline and antialiasing beyond its box.
constexpr double kChipInkReach = 2;

double linearChannel(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::string validUtf8Text(std::string_view text) {
    std::string out;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        out.assign(text);
    } else {
        gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        out = repaired;
        g_free(repaired);
    }
    // Layout stops at a NUL byte; show it as a replacement character instead.
    for (std::size_t at; (at = out.find('\0')) != std::string::npos;) out.replace(at, 1, "\xEF\xBF\xBD");
    return out;
}

std::optional<LabelOccupiedList::CellRange> LabelOccupiedList::cellsOf(const CanvasRect& box) {
    for (double v : {box.left, box.top, box.right, box.bottom}) {
        if (!std::isfinite(v) || std::fabs(v) > kGridReach) return std::nullopt;
    }
    if (box.right < box.left || box.bottom < box.top) return std::nullopt;
    const CellRange range{static_cast<std::int64_t>(std::floor(box.left / kCellSize)),
                          static_cast<std::int64_t>(std::floor(box.top / kCellSize)),
                          static_cast<std::int64_t>(std::floor(box.right / kCellSize)),
                          static_cast<std::int64_t>(std::floor(box.bottom / kCellSize))};
    if (range.x1 - range.x0 >= kMaxCellsPerSide || range.y1 - range.y0 >= kMaxCellsPerSide) return std::nullopt;
    return range;
}

bool LabelOccupiedList::cover(const CellRange& range) {
    if (!cells_.empty() && range.x0 >= x0_ && range.y0 >= y0_ && range.x1 < x0_ + columns_ && range.y1 < y0_ + rows_) {
        return true;
    }
    // Grow with room to spare, so a page's labels settle the window soon.
    const std::int64_t x0 = std::min(cells_.empty() ? range.x0 : x0_, range.x0) - kGridMargin;
    const std::int64_t y0 = std::min(cells_.empty() ? range.y0 : y0_, range.y0) - kGridMargin;
    const std::int64_t x1 = std::max(cells_.empty() ? range.x1 : x0_ + columns_ - 1, range.x1) + kGridMargin;
    const std::int64_t y1 = std::max(cells_.empty() ? range.y1 : y0_ + rows_ - 1, range.y1) + kGridMargin;
    const std::int64_t columns = x1 - x0 + 1, rows = y1 - y0 + 1;
    if (columns > kMaxGridCells || rows > kMaxGridCells || columns * rows > kMaxGridCells) return false;
    std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(columns * rows));
    for (std::int64_t y = 0; y < rows_; ++y) {
        for (std::int64_t x = 0; x < columns_; ++x) {
            cells[static_cast<std::size_t>((y + y0_ - y0) * columns + (x + x0_ - x0))] =
                std::move(cells_[static_cast<std::size_t>(y * columns_ + x)]);
        }
    }
    cells_ = std::move(cells);
    x0_ = x0, y0_ = y0, columns_ = columns, rows_ = rows;
    return true;
}

void LabelOccupiedList::append(const CanvasRect& box) {
    const auto index = static_cast<std::uint32_t>(boxes_.size());
    boxes_.push_back(box);
    const std::optional<CellRange> range = cellsOf(box);
    if (!range || !cover(*range)) {
        loose_.push_back(index);
        return;
    }
    for (std::int64_t y = range->y0; y <= range->y1; ++y) {
        for (std::int64_t x = range->x0; x <= range->x1; ++x) {
            cells_[static_cast<std::size_t>((y - y0_) * columns_ + (x - x0_))].push_back(index);
        }
    }
}

void LabelOccupiedList::clear() {
    boxes_.clear();
    cells_.clear();
    loose_.clear();
    x0_ = y0_ = columns_ = rows_ = 0;
}

bool LabelOccupiedList::overlapsAny(const CanvasRect& box) const {
    const std::optional<CellRange> range = cellsOf(box);
    if (!range) {
        return std::any_of(boxes_.begin(), boxes_.end(), [&](const CanvasRect& other) { return box.overlaps(other); });
    }
    for (std::uint32_t index : loose_) {
        if (box.overlaps(boxes_[index])) return true;
    }
    // Cells outside the window hold nothing.
    const std::int64_t xa = std::max(range->x0, x0_), xb = std::min(range->x1, x0_ + columns_ - 1);
    const std::int64_t ya = std::max(range->y0, y0_), yb = std::min(range->y1, y0_ + rows_ - 1);
    for (std::int64_t y = ya; y <= yb; ++y) {
        for (std::int64_t x = xa; x <= xb; ++x) {
            for (std::uint32_t index : cells_[static_cast<std::size_t>((y - y0_) * columns_ + (x - x0_))]) {
                if (box.overlaps(boxes_[index])) return true;
            }
        }
    }
    return false;
}

std::optional<CanvasRect> MeasurementLabelRenderer::drawLabel(MeasurementCanvas& canvas, std::string_view text,
                                                              CanvasPoint center, std::uint32_t areaColor,
                                                              std::uint32_t lengthColor,
                                                              const MeasurementLabelOptions& options) {
    const std::uint32_t chipColor = options.isArea ? areaColor : lengthColor;
    std::string shown = validUtf8Text(text);
    const double startSize = options.isArea ? kAreaFontSize : kLengthFontSize;
    double fontSize = startSize;

    CanvasSize laid = canvas.measureText(shown, fontSize, kLabelWeight);
    double w = laid.width + 2 * kChipPadX;
    if (options.maxWidth && *options.maxWidth > 0 && *options.maxWidth < w) {
        const double shrunk = startSize * *options.maxWidth / w;
        fontSize = std::isfinite(shrunk) ? std::clamp(shrunk, kSmallestFontSize, startSize) : startSize;
        // A label too small to keep is not measured again.
        if (options.dropIfCrowded && fontSize < kCrowdedFontSize) return std::nullopt;
        laid = canvas.measureText(shown, fontSize, kLabelWeight);
        w = laid.width + 2 * kChipPadX;
    }
    const double th = laid.height;
    if (options.dropIfCrowded && fontSize < kCrowdedFontSize) return std::nullopt;

    const double chipHeight = th + 2 * kChipPadY;
    CanvasRect box = options.rotated ? CanvasRect::fromCenter(center, chipHeight, w)
                                     : CanvasRect::fromCenter(center, w, chipHeight);
    if (options.occupied) {
        if (options.dropIfCrowded) {
            if (options.occupied->overlapsAny(box.inflated(kCollisionMargin))) return std::nullopt;
        } else {
            box = steppedClear(box, *options.occupied);
        }
    }

    MeasurementPlacedLabel label{std::move(shown), box, fontSize, w, th, chipColor, options.rotated};
    if (!options.paintedWithin || reaches(label, *options.paintedWithin)) paintPlaced(canvas, label);
    if (options.occupied) options.occupied->append(box);
    if (options.placed) options.placed->push_back(std::move(label));
    return box;
}

void MeasurementLabelRenderer::paintPlaced(MeasurementCanvas& canvas, const MeasurementPlacedLabel& label) {
    const double w = label.chipWidth, th = label.textHeight;
    canvas.save();
    const CanvasPoint middle = label.box.center();
    canvas.translate(middle.x, middle.y);
    if (label.rotated) canvas.rotate(-std::numbers::pi / 2);
    OverlayLabelChip::paint(canvas, CanvasRect::fromCenter({0, 0}, w, th + 2 * kChipPadY), label.chipColor);
    canvas.drawText(label.text, {label.fontSize, kLabelWeight, OverlayLabelChip::textColorFor(label.chipColor)},
                    {-w / 2, -th / 2, w / 2, th / 2});
    canvas.restore();
}

bool MeasurementLabelRenderer::reaches(const MeasurementPlacedLabel& label, const CanvasRect& within) {
    return label.box.inflated(kChipInkReach).overlaps(within);
}

CanvasRect MeasurementLabelRenderer::steppedClear(const CanvasRect& box, const LabelOccupiedList& occupied) {
    if (!occupied.overlapsAny(box.inflated(kCollisionMargin))) return box;
    const double h = box.height();
    const double w = box.width();
    for (int k = 1; k <= 4; ++k) {
        const CanvasRect candidates[] = {box.shifted(0, -k * h), box.shifted(0, k * h), box.shifted(-k * w, 0),
                                         box.shifted(k * w, 0)};
        for (const CanvasRect& candidate : candidates) {
            if (!occupied.overlapsAny(candidate.inflated(kCollisionMargin))) return candidate;
        }
    }
    return box;
}

void MeasurementLabelRenderer::drawStacked(MeasurementCanvas& canvas, const std::vector<MeasurementLabelChip>& labels,
                                           CanvasPoint center, std::uint32_t lengthColor,
                                           LabelOccupiedList& occupied, const CanvasRect* paintedWithin,
                                           std::vector<MeasurementPlacedLabel>* placed) {
    CanvasPoint next = center;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        MeasurementLabelOptions options;
        options.isArea = true;
        options.occupied = i == 0 ? &occupied : nullptr;
        options.paintedWithin = paintedWithin;
        options.placed = placed;
        const std::optional<CanvasRect> box =
            drawLabel(canvas, labels[i].text, next, labels[i].color, lengthColor, options);
        if (!box) return;
        if (i > 0) occupied.append(*box);
        next = {box->center().x, box->bottom + box->height() / 2};
    }
}

void OverlayLabelChip::paint(MeasurementCanvas& canvas, const CanvasRect& rect, std::uint32_t color) {
    CanvasStroke outline;
    outline.color = withOpacity(textColorFor(color), kChipOutlineAlpha);
    outline.width = 1.0;
    canvas.fillAndStrokeRoundedRect(rect, kChipRadius, color, outline);
}

std::uint32_t OverlayLabelChip::textColorFor(std::uint32_t color) {
    // A paint pass asks for the same few chip colours over and over, the
    // area and the length colour in turn: the last two are kept.
    struct Known {
        std::uint32_t color, text;
    };
    thread_local Known known[2] = {{0, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}};
    thread_local unsigned oldest = 0;
    for (const Known& k : known) {
        if (k.color == color) return k.text;
    }
    const double luminance = 0.2126 * linearChannel(redOf(color)) + 0.7152 * linearChannel(greenOf(color)) +
                             0.0722 * linearChannel(blueOf(color));
    const double withBlack = (std::max(luminance, 0.0) + 0.05) / (std::min(luminance, 0.0) + 0.05);
    const double withWhite = (std::max(luminance, 1.0) + 0.05) / (std::min(luminance, 1.0) + 0.05);
    const std::uint32_t text = withBlack >= withWhite ? 0xFF000000u : 0xFFFFFFFFu;
    known[oldest] = {color, text};
    oldest ^= 1;
    return text;
}

}  // namespace vondi
