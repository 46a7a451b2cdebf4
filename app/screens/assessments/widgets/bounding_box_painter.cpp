#include "app/screens/assessments/widgets/bounding_box_painter.h"

#include "vondi_common/models/damage_item.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include <cairo.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

constexpr double kInitialSize = 16;
constexpr double kTagSize = 14;
constexpr int kBold = 700;
constexpr double kInitialPadding = 4;
constexpr double kTagPaddingX = 4;
constexpr double kTagPaddingY = 2;

void setItemColor(cairo_t* cr, const Color& color, int alpha) {
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, alpha / 255.0);
}

// Text on a filled plate; (x, y) is the plate's top-left corner.
void drawPlate(cairo_t* cr, const std::string& text, double size, double x, double y, double padX, double padY,
               const Color& plate, int plateAlpha, const Color& ink) {
    LabelLayoutCache& layouts = LabelLayoutCache::shared();
    const CanvasSize extent = layouts.measure(text, size, kBold);
    setItemColor(cr, plate, plateAlpha);
    cairo_rectangle(cr, x, y, extent.width + 2 * padX, extent.height + 2 * padY);
    cairo_fill(cr);
    setItemColor(cr, ink, 255);
    layouts.draw(cr, text, size, kBold, x + padX, y + padY);
}

}  // namespace

BoundingBoxPainter::BoundingBoxPainter(DamageItemList items, std::optional<std::size_t> hoveredIndex,
                                       std::optional<std::size_t> activeIndex, DamageItemPtr selectedItem)
    : items_(std::move(items)),
      hoveredIndex_(hoveredIndex),
      activeIndex_(activeIndex),
      selectedItem_(std::move(selectedItem)) {}

std::string BoundingBoxPainter::initialOf(const std::optional<std::string>& name) {
    if (!name || name->empty()) return "D";
    const std::string text = validUtf8Text(*name);
    const int chars = static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    int end = 1;
    while (end < chars && !attrs[static_cast<std::size_t>(end)].is_cursor_position) ++end;
    const char* stop = g_utf8_offset_to_pointer(text.data(), end);
    return std::string(text.data(), stop);
}

std::array<BoxPoint, 8> BoundingBoxPainter::resizeHandleCentres(double left, double top, double right,
                                                               double bottom) {
    const double midX = (left + right) / 2;
    const double midY = (top + bottom) / 2;
    return {BoxPoint{left, top}, {right, top}, {left, bottom}, {right, bottom},
            {midX, top},         {midX, bottom}, {left, midY},  {right, midY}};
}

void BoundingBoxPainter::_drawResizeHandles(cairo_t* cr, double left, double top, double right,
                                            double bottom) const {
    for (const BoxPoint& p : resizeHandleCentres(left, top, right, bottom)) {
        cairo_rectangle(cr, p.x - kResizeHandleSize / 2, p.y - kResizeHandleSize / 2, kResizeHandleSize,
                        kResizeHandleSize);
    }
    cairo_fill(cr);
}

void BoundingBoxPainter::paint(cairo_t* cr, double width, double height) const {
    if (!items_) return;
    cairo_save(cr);
    for (std::size_t i = 0; i < items_->size(); ++i) {
        const DamageItemPtr& item = (*items_)[i];
        if (!item || !item->boundingBox || item->boundingBox->size() < 4) continue;
        const std::vector<double>& box = *item->boundingBox;
        const double left = box[0] * width / 100;
        const double top = box[1] * height / 100;
        const double right = box[2] * width / 100;
        const double bottom = box[3] * height / 100;
        const bool selected = selectedItem_ && selectedItem_->id == item->id;
        const bool hovered = hoveredIndex_ == i;
        const bool active = activeIndex_ == i && selected;
        const Color color = item->color();

        const std::string initial = initialOf(item->name);
        const CanvasSize extent = LabelLayoutCache::shared().measure(initial, kInitialSize, kBold);
        drawPlate(cr, initial, kInitialSize, (left + right) / 2 - extent.width / 2 - kInitialPadding,
                  (top + bottom) / 2 - extent.height / 2 - kInitialPadding, kInitialPadding, kInitialPadding, color,
                  180, Color::fromRgb(0xFFFFFF));
        if (!selected) continue;

        setItemColor(cr, color, 255);
        cairo_set_line_width(cr, hovered || active ? 3 : 2);
        cairo_rectangle(cr, left, top, right - left, bottom - top);
        cairo_stroke(cr);
        if (hovered || active) {
            setItemColor(cr, color, 51);
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            cairo_fill(cr);
        }
        if (item->name && !item->name->empty()) {
            const std::string name = validUtf8Text(*item->name);
            const CanvasSize tag = LabelLayoutCache::shared().measure(name, kTagSize, kBold);
            drawPlate(cr, name, kTagSize, left, top - tag.height - 2 * kTagPaddingY, kTagPaddingX, kTagPaddingY,
                      Color::fromRgb(0), 125, color);
        }
        if (active) {
            setItemColor(cr, color, 255);
            _drawResizeHandles(cr, left, top, right, bottom);
        }
    }
    cairo_restore(cr);
}

bool BoundingBoxPainter::shouldRepaint(const BoundingBoxPainter& previous) const {
    if (previous.items_ != items_ || previous.hoveredIndex_ != hoveredIndex_ ||
        previous.activeIndex_ != activeIndex_) {
        return true;
    }
    if (!previous.selectedItem_ || !selectedItem_) return static_cast<bool>(previous.selectedItem_) != static_cast<bool>(selectedItem_);
    return previous.selectedItem_->id != selectedItem_->id;
}

}  // namespace vondi
