/*
 * Turns pointer positions into hue, saturation and brightness, and those into an opaque ARGB
 * colour. A press settles whether the wheel or the track is being dragged, pick() updates the
 * matching values, and publish() derives color_, queues a redraw and calls back. setColor() goes
 * the other way, from a colour to the three values, without calling back. on_draw() places both
 * thumbs from those values, so its geometry must stay the inverse of pick()'s.
 */
#include "vondi_common/theme/appearance/widgets/hue_wheel_picker.h"

#include "vondi_common/theme/appearance/gradient_paint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vondi {

namespace {

// Also the track's inset at both ends, so a thumb at either end stays inside the widget: at width
// 300 the track runs from x 10 to 290.
constexpr double kThumbRadius = 10;

struct Rgb {
    double r, g, b;
};

// hue is in degrees and not negative, the others 0-1. For 210, 0.5, 0.8: c is 0.4, h 3.5 and x
// 0.2, so the fourth sector gives (0, 0.2, 0.4), and adding m = 0.4 gives (0.4, 0.6, 0.8).
Rgb hsvToRgb(double hue, double saturation, double value) {
    const double c = value * saturation;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    Rgb rgb{0, 0, 0};
    if (h < 1) rgb = {c, x, 0};
    else if (h < 2) rgb = {x, c, 0};
    else if (h < 3) rgb = {0, c, x};
    else if (h < 4) rgb = {0, x, c};
    else if (h < 5) rgb = {x, 0, c};
    else rgb = {c, 0, x};
    const double m = value - c;
    return {rgb.r + m, rgb.g + m, rgb.b + m};
}

std::uint32_t toArgb(const Rgb& rgb) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xFF000000u | (byte(rgb.r) << 16) | (byte(rgb.g) << 8) | byte(rgb.b);
}

}  // namespace

// At width 300 the wheel area is 240 high, the radius 120 and the requested height 276. radius_
// reads areaHeight_, so the members' declaration order matters.
HueWheelPicker::HueWheelPicker(std::uint32_t color, std::function<void(std::uint32_t)> onPicked, int width)
    : width_(width),
      areaHeight_(static_cast<int>(std::lround(width * 0.8))),
      radius_(areaHeight_ / 2.0),
      color_(color),
      onPicked_(std::move(onPicked)) {
    set_name("hue_wheel_picker");
    set_size_request(width_, areaHeight_ + kTrackGap + kTrackHeight);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    setColor(color);
}

// For 0xFF6699CC the maximum is 0.8, in blue, and chroma is 0.4, so hue is 60 * (-0.5 + 4) = 210,
// saturation 0.5 and value 0.8. A grey gets hue 0, which also avoids dividing by zero chroma.
void HueWheelPicker::setColor(std::uint32_t color) {
    color_ = color;
    const double r = ((color >> 16) & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = (color & 0xFF) / 255.0;
    const double maxC = std::max({r, g, b});
    const double chroma = maxC - std::min({r, g, b});
    double hue = 0;
    if (chroma > 0) {
        if (maxC == r) hue = 60 * std::fmod((g - b) / chroma, 6.0);
        else if (maxC == g) hue = 60 * ((b - r) / chroma + 2);
        else hue = 60 * ((r - g) / chroma + 4);
    }
    hue_ = hue < 0 ? hue + 360 : hue;
    saturation_ = maxC > 0 ? chroma / maxC : 0;
    value_ = maxC;
    queue_draw();
}

double HueWheelPicker::wheelCenterX() const { return std::max(get_allocated_width(), width_) / 2.0; }

void HueWheelPicker::pickAt(double x, double y) { pick(x, y, y < areaHeight_ + kTrackGap / 2.0 ? Drag::wheel : Drag::track); }

// part comes from the caller, not the point, so a drag begun on the wheel keeps steering it beyond
// the rim. With the centre at (150, 120), a pick at (150, 180) gives angle 90 and saturation 60 /
// 120 = 0.5.
void HueWheelPicker::pick(double x, double y, Drag part) {
    if (part == Drag::wheel) {
        const double dx = x - wheelCenterX();
        const double dy = y - radius_;
        double angle = std::atan2(dy, dx) * 180 / M_PI;
        if (angle < 0) angle += 360;
        hue_ = angle;
        saturation_ = std::min(1.0, std::hypot(dx, dy) / radius_);
    } else {
        const double width = std::max(get_allocated_width(), width_);
        value_ = std::clamp((x - kThumbRadius) / (width - 2 * kThumbRadius), 0.0, 1.0);
    }
    publish();
}

// hue_ and saturation_ aren't read back from color_, so dragging the brightness to 0 and up again
// keeps the hue. color_ is set first so that the callback sees the new colour through color().
void HueWheelPicker::publish() {
    color_ = toArgb(hsvToRgb(hue_, saturation_, value_));
    queue_draw();
    if (onPicked_) onPicked_(color_);
}

bool HueWheelPicker::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    drag_ = event->y < areaHeight_ + kTrackGap / 2.0 ? Drag::wheel : Drag::track;
    pick(event->x, event->y, drag_);
    return true;
}

bool HueWheelPicker::on_motion_notify_event(GdkEventMotion* event) {
    if (drag_ == Drag::none) return false;
    pick(event->x, event->y, drag_);
    return true;
}

bool HueWheelPicker::on_button_release_event(GdkEventButton*) {
    drag_ = Drag::none;
    return true;
}

bool HueWheelPicker::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    const int diameter = areaHeight_;
    // The wheel's pixels depend only on the brightness: rebuilt when it changes.
    if (!wheel_ || wheelValue_ != value_) {
        wheel_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, diameter, diameter);
        wheel_->flush();
        unsigned char* pixels = wheel_->get_data();
        const int stride = wheel_->get_stride();
        for (int py = 0; py < diameter; ++py) {
            // The stride is in bytes and may be more than the pixels need. ARGB32 wants
            // premultiplied colour, which an opaque pixel already is.
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + py * stride);
            for (int px = 0; px < diameter; ++px) {
                const double dx = px + 0.5 - radius_;
                const double dy = py + 0.5 - radius_;
                const double distance = std::hypot(dx, dy) / radius_;
                double angle = std::atan2(dy, dx) * 180 / M_PI;
                if (angle < 0) angle += 360;
                row[px] = toArgb(hsvToRgb(angle, std::min(1.0, distance), value_));
            }
        }
        wheel_->mark_dirty();
        wheelValue_ = value_;
    }
    const double cx = wheelCenterX();
    // The clip must be gone before the thumbs are drawn, as they may reach past the rim.
    cairo_save(cr);
    cairo_arc(cr, cx, radius_, radius_, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_set_source_surface(cr, wheel_->cobj(), cx - radius_, 0);
    cairo_paint(cr);
    cairo_restore(cr);

    auto thumb = [&](double x, double y) {
        cairo_arc(cr, x, y, kThumbRadius, 0, 2 * M_PI);
        setSourceArgb(cr, color_);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_stroke(cr);
    };
    const double angle = hue_ * M_PI / 180;
    thumb(cx + std::cos(angle) * saturation_ * radius_, radius_ + std::sin(angle) * saturation_ * radius_);

    // The brightness track: black to the full-brightness colour of the wheel's pick.
    const double width = std::max(get_allocated_width(), width_);
    const double top = areaHeight_ + kTrackGap;
    const LinearGradient track{Alignment::centerLeft(), Alignment::centerRight(),
                               {0xFF000000u, toArgb(hsvToRgb(hue_, saturation_, 1))}, std::nullopt};
    const PaintRect trackRect{kThumbRadius, top + 4, width - 2 * kThumbRadius, kTrackHeight - 8.0};
    roundedRectPath(cr, trackRect, trackRect.height / 2);
    fillWithGradient(cr, track, trackRect);
    thumb(kThumbRadius + value_ * (width - 2 * kThumbRadius), top + kTrackHeight / 2.0);
    return true;
}

}  // namespace vondi
