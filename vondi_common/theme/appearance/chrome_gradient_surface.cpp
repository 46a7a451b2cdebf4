/*
 * Keeps its own copy of the nearest scope and of the window's size, and paints from both in
 * on_draw. A hierarchy change drops and rebuilds these links in attachToWindow; from then on scope
 * callbacks and window allocations flow into the setters, which request a redraw only for a real
 * difference.
 */
#include "vondi_common/theme/appearance/chrome_gradient_surface.h"

#include "vondi_common/theme/appearance/gradient_paint.h"

#include <cairo.h>
#include <gtkmm/window.h>

#include <utility>

namespace vondi {

ChromeGradientSurface::ChromeGradientSurface(LinearGradient fallback)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), fallback_(std::move(fallback)) {
    set_app_paintable(true);
    // A widget has no window yet while it is constructed, so binding waits for this signal, which
    // also fires when it is moved or removed.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });
}

void ChromeGradientSurface::attachToWindow() {
    // Old links go first, or a surface moved to another window would keep taking sizes and scope
    // changes from the former one.
    windowAllocation_.disconnect();
    scopeSubscription_ = {};
    scope_.reset();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // get_toplevel returns the topmost ancestor, or the widget itself, even when that is no
    // window; hence both the cast and the check.
    if (window && window->get_is_toplevel()) {
        windowAllocation_ = window->signal_size_allocate().connect(
            [this](Gtk::Allocation& allocation) { setWindowSize(allocation.get_width(), allocation.get_height()); });
        // The signal reports later allocations only, so the present size is read once here.
        setWindowSize(window->get_allocated_width(), window->get_allocated_height());
    }
    lookUpScope();
}

void ChromeGradientSurface::lookUpScope() {
    const AppChromeScope* scope = AppChromeScope::maybeOf(*this);
    if (!scope) return;
    scopeSubscription_ = AppChromeScope::listen(*this, [this](const AppChromeScope& next) { applyScope(next); });
    scope_ = *scope;
    repaint();
}

void ChromeGradientSurface::applyScope(const AppChromeScope& scope) {
    if (!scope_) {
        scope_ = scope;
        repaint();
        return;
    }
    // If both values differ, two requests are counted, though GTK merges queued draws into one
    // frame.
    setGradient(scope.gradient);
    setHeaderHeight(scope.headerHeight);
}

void ChromeGradientSurface::repaint() {
    ++repaintRequests_;
    queue_draw();
}

void ChromeGradientSurface::setGradient(const LinearGradient& gradient) {
    if (!scope_ || scope_->gradient == gradient) return;
    scope_->gradient = gradient;
    repaint();
}

void ChromeGradientSurface::setHeaderHeight(double headerHeight) {
    if (!scope_ || scope_->headerHeight == headerHeight) return;
    scope_->headerHeight = headerHeight;
    repaint();
}

void ChromeGradientSurface::setWindowSize(int width, int height) {
    if (width == windowWidth_ && height == windowHeight_) return;
    windowWidth_ = width;
    windowHeight_ = height;
    // The fallback is laid out over the surface's own bounds, so a window size matters to the
    // picture only once there is a scope; it is stored regardless for later.
    if (scope_) repaint();
}

bool ChromeGradientSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    ++draws_;
    cairo_t* cr = context->cobj();
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    // Each layer covers the whole surface, laid out over its own rectangle.
    auto fillSurface = [&](const LinearGradient& gradient, const PaintRect& layout) {
        cairo_rectangle(cr, 0, 0, width, height);
        fillWithGradient(cr, gradient, layout);
    };
    if (!scope_) {
        fillSurface(fallback_, PaintRect{0, 0, width, height});
        return Gtk::Box::on_draw(context);
    }
    // The window's top-left corner in this surface's coordinates.
    int originX = 0;
    int originY = 0;
    if (Gtk::Widget* top = get_toplevel(); top && top != this) {
        int x = 0;
        int y = 0;
        // This yields the surface's own corner in window coordinates, so the sign is flipped: a
        // surface placed at x = 220 sees the window's corner at -220.
        if (translate_coordinates(*top, 0, 0, x, y)) {
            originX = -x;
            originY = -y;
        }
    }
    const double header = scope_->headerHeight;
    const PaintRect headerRect{double(originX), double(originY), double(windowWidth_), header};
    fillSurface(scope_->gradient, headerRect);

    // No room below the band (it covers the whole window): nothing fades in.
    if (!scope_->gradient.colors.empty() && windowHeight_ > header) {
        // Below the band the first colour fades in towards the window's bottom edge.
        const std::uint32_t first = scope_->gradient.colors.front();
        // Masking clears only the alpha byte: 0xFFFF6B6B fades in from 0x00FF6B6B, the same colour
        // fully transparent.
        const LinearGradient fade{Alignment::topCenter(), Alignment::bottomCenter(),
                                  {first & 0x00FFFFFFu, first}, std::nullopt};
        // With a 600 high window and a 64 high band, this rectangle starts 64 below the window's
        // top and is 536 high.
        const PaintRect lower{double(originX), double(originY) + header, double(windowWidth_),
                              double(windowHeight_) - header};
        fillSurface(fade, lower);
    }
    // The base class draws the children, so it comes after the background.
    return Gtk::Box::on_draw(context);
}

}  // namespace vondi
