/*
 * Turns primary-button drags over a picture into a new crop rectangle and paints the current one
 * on top. A drag start fixes the handle, the start point and a copy of the rectangle; each later
 * motion computes its result afresh from these three, so clamping errors don't build up along the
 * way. The result goes only to the callback, and the painted rectangle changes once the owner
 * hands it back through setRect. Pointer pixels become fractions on entry, and pixels return only
 * for painting and the corner radius.
 */
#include "vondi_common/widgets/brand_logos/crop_rect_overlay.h"

#include "vondi_common/theme/appearance/gradient_paint.h"

#include <gtkmm/gesturedrag.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vondi {

namespace {

constexpr double kMinCropSide = 0.02;
constexpr double kHitRadiusPixels = 24;
constexpr double kCornerRadius = 7;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

CropHandle cropHandleAt(const NormalizedRect& rect, double x, double y, double width, double height) {
    // The distance below is measured in fractions, so on a 400 × 200 overlay the radius is 24 /
    // 200 = 0.12, which reaches 24 pixels vertically and 48 horizontally.
    const double radius = kHitRadiusPixels / std::min(width, height);
    const struct {
        double x, y;
        CropHandle handle;
    } corners[] = {{rect.left, rect.top, CropHandle::topLeft},
                   {rect.right, rect.top, CropHandle::topRight},
                   {rect.left, rect.bottom, CropHandle::bottomLeft},
                   {rect.right, rect.bottom, CropHandle::bottomRight}};
    for (const auto& corner : corners) {
        if (std::hypot(x - corner.x, y - corner.y) <= radius) return corner.handle;
    }
    if (rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom) return CropHandle::move;
    return CropHandle::create;
}

NormalizedRect normalizedCropRect(NormalizedRect rect) {
    // Left and top are bounded first, to 0.98 at most, so the ranges for right and bottom below
    // stay valid for std::clamp. A left edge dragged to 0.9 past a right edge at 0.5 keeps 0.9 and
    // pushes right to 0.92.
    rect.left = std::clamp(rect.left, 0.0, 1 - kMinCropSide);
    rect.top = std::clamp(rect.top, 0.0, 1 - kMinCropSide);
    rect.right = std::clamp(rect.right, rect.left + kMinCropSide, 1.0);
    rect.bottom = std::clamp(rect.bottom, rect.top + kMinCropSide, 1.0);
    return rect;
}

NormalizedRect draggedCropRect(CropHandle handle, const NormalizedRect& s, double startX, double startY, double x,
                               double y) {
    NormalizedRect next;
    switch (handle) {
        case CropHandle::move: {
            // Limiting the offset rather than the edges keeps the size: with left 0.2 and right
            // 0.6, dx stays within -0.2…0.4.
            const double dx = std::clamp(x - startX, -s.left, 1 - s.right);
            const double dy = std::clamp(y - startY, -s.top, 1 - s.bottom);
            next = {s.left + dx, s.top + dy, s.right + dx, s.bottom + dy};
            break;
        }
        case CropHandle::topLeft: next = {x, y, s.right, s.bottom}; break;
        case CropHandle::topRight: next = {s.left, y, x, s.bottom}; break;
        case CropHandle::bottomLeft: next = {x, s.top, s.right, y}; break;
        case CropHandle::bottomRight: next = {s.left, s.top, x, y}; break;
        case CropHandle::create:
            // Ordering the two points lets a selection be drawn in either direction. With no
            // distance between them, the minimum side makes 0.5…0.5 into 0.5…0.52.
            next = {std::min(startX, x), std::min(startY, y), std::max(startX, x), std::max(startY, y)};
            break;
    }
    return normalizedCropRect(next);
}

void paintCropSelection(cairo_t* cr, double w, double h, const NormalizedRect& rect) {
    const double left = rect.left * w;
    const double top = rect.top * h;
    const double right = rect.right * w;
    const double bottom = rect.bottom * h;
    cairo_save(cr);
    // cairo_save does not cover the path, so a leftover one would otherwise be filled too.
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    // Under even-odd the inner rectangle is enclosed twice and stays unpainted; the default
    // winding rule would dim the selection as well.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setSourceArgb(cr, 0x8A000000);
    cairo_fill(cr);

    cairo_rectangle(cr, left, top, right - left, bottom - top);
    setSourceArgb(cr, 0xFFFFFFFF);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    for (const auto& [cx, cy] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, kCornerRadius, 0, 2 * std::numbers::pi);
        setSourceArgb(cr, 0xFFFFFFFF);
        cairo_fill_preserve(cr);
        setSourceArgb(cr, 0x8A000000);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

CropRectOverlay::CropRectOverlay(NetworkImageSource image, NormalizedRect rect,
                                 std::function<void(NormalizedRect)> onChanged)
    : LogoPicture(std::move(image), ImageFit::contain), rect_(rect), onChanged_(std::move(onChanged)) {
    set_name("crop_rect_overlay");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    pan_ = Gtk::GestureDrag::create(*this);
    pan_->set_button(GDK_BUTTON_PRIMARY);
    pan_->signal_drag_begin().connect([this](double x, double y) { panStart(x, y); });
    // The signal carries offsets from the press point, while panUpdate takes positions in the
    // overlay.
    pan_->signal_drag_update().connect([this](double dx, double dy) {
        double x = 0;
        double y = 0;
        if (pan_->get_start_point(x, y)) panUpdate(x + dx, y + dy);
    });
}

// Defined here because the header only forward-declares Gtk::GestureDrag, which releasing pan_
// needs complete.
CropRectOverlay::~CropRectOverlay() = default;

// Does not call onChanged_, so it can be called from that callback without looping. A drag in
// progress goes on from its own startRect_.
void CropRectOverlay::setRect(const NormalizedRect& rect) {
    if (rect == rect_) return;
    rect_ = rect;
    queue_draw();
}

double CropRectOverlay::normalizedX(double x) const {
    // A drag can leave the overlay, hence the clamp; without a width yet, the result is 0 instead
    // of a division by zero.
    const double width = get_allocated_width();
    return width > 0 ? clamp01(x / width) : 0;
}

double CropRectOverlay::normalizedY(double y) const {
    const double height = get_allocated_height();
    return height > 0 ? clamp01(y / height) : 0;
}

void CropRectOverlay::panStart(double x, double y) {
    startX_ = normalizedX(x);
    startY_ = normalizedY(y);
    startRect_ = rect_;
    handle_ = cropHandleAt(rect_, startX_, startY_, get_allocated_width(), get_allocated_height());
}

void CropRectOverlay::panUpdate(double x, double y) {
    const NormalizedRect next = draggedCropRect(handle_, startRect_, startX_, startY_, normalizedX(x), normalizedY(y));
    if (onChanged_) onChanged_(next);
}

bool CropRectOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The picture goes first so the dimming lies over it; before it has loaded, the selection is
    // painted alone.
    LogoPicture::on_draw(cr);
    paintCropSelection(cr->cobj(), get_allocated_width(), get_allocated_height(), rect_);
    return true;
}

}  // namespace vondi
