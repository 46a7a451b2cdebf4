#pragma once

// Damage-item boxes over a photo: a coloured initial in every box and, for
// the selected item, its outline, name tag and (while held) resize handles.
// The overlay makes a new painter as its hover and drag state changes.

#include "vondi_common/models/model_fwd.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace vondi {

using DamageItemList = std::shared_ptr<const std::vector<DamageItemPtr>>;

struct BoxPoint {
    double x = 0;
    double y = 0;

    bool operator==(const BoxPoint&) const = default;
};

inline constexpr double kResizeHandleSize = 8;

class BoundingBoxPainter {
public:
    BoundingBoxPainter(DamageItemList items, std::optional<std::size_t> hoveredIndex,
                       std::optional<std::size_t> activeIndex, DamageItemPtr selectedItem);

    void paint(cairo_t* cr, double width, double height) const;
    bool shouldRepaint(const BoundingBoxPainter& previous) const;

    // The eight handle centres of a box: corners (top-left, top-right,
    // bottom-left, bottom-right), then the middles of the top, bottom, left
    // and right edges. The overlay's hit test uses the same order.
    static std::array<BoxPoint, 8> resizeHandleCentres(double left, double top, double right, double bottom);
    // The first grapheme of the name, or "D" for none.
    static std::string initialOf(const std::optional<std::string>& name);

private:
    void _drawResizeHandles(cairo_t* cr, double left, double top, double right, double bottom) const;

    DamageItemList items_;
    std::optional<std::size_t> hoveredIndex_;
    std::optional<std::size_t> activeIndex_;
    DamageItemPtr selectedItem_;
};

}  // namespace vondi
