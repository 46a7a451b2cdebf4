/*
 * Draws the animated record button with its glow, ripples and halo, and the small blinking dot.
 * While a widget is mapped, a tick callback queues a redraw per frame, and on_draw derives the
 * motion from the time elapsed on the engine clock. Setters only store state and start times.
 * Drawing and hit testing share buttonCentre, so the clickable circle follows the button as it
 * moves. on_draw also records the fill and shadow it painted, which setStatus takes as the start
 * of the next blend.
 */
#include "app/screens/voice_recording/record_area.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <pangomm/layout.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace quillory::voice_recording {

namespace {

long long msSince(engine::Duration start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(engine::Clock::current().monotonicNow() - start)
        .count();
}

// Cubic ease-out: halfway through the time, 1 - 0.5^3 = 0.875 of the way is covered. The clamp
// holds the result at 1 once the duration has passed, so finished animations need no flag.
double easeOut(double t) { return 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3); }

vondi::Argb roleColor(const Gtk::Widget& widget, ColorRole role) {
    const auto& s = vondi::appThemeOf(widget).colorScheme;
    switch (role) {
        case ColorRole::muted: return s.onSurfaceVariant;
        case ColorRole::onSurface: return s.onSurface;
        case ColorRole::primary: return s.primary;
        case ColorRole::error: return s.error;
        case ColorRole::surfaceContainerHighest: return s.surfaceContainerHighest;
    }
    return s.onSurface;
}

void drawIcon(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, const char* name, double size, double cx,
              double cy, vondi::Argb color) {
    const auto codepoint = vondi::materialIconCodepoint(name);
    // A name without a codepoint draws nothing, leaving the button's disc bare.
    if (!codepoint) return;
    auto layout = widget.create_pango_layout(Glib::ustring(1, gunichar(*codepoint)));
    Pango::FontDescription font(vondi::kMaterialIconsFamily);
    // An absolute size is in Pango units per pixel, so the glyph follows the button's pixel size
    // and not the font resolution.
    font.set_absolute_size(size * PANGO_SCALE);
    layout->set_font_description(font);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    vondi::setSourceArgb(cr->cobj(), color);
    cr->move_to(cx - w / 2.0, cy - h / 2.0);
    layout->show_in_cairo_context(cr);
}

}  // namespace

AmbientRecordArea::AmbientRecordArea() {
    set_name("voice_recording_record_area");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    set_hexpand(true);
    set_vexpand(true);
    // Set once here and not on mapping, so the breathing and ripple phases carry on after the area
    // has been hidden.
    startedAt_ = engine::Clock::current().monotonicNow();
    button_ = recordButtonState(status_);
}

void AmbientRecordArea::setStatus(VoiceRecordingStatus status) {
    // A change in mid-blend starts from the colour and shadow last painted, so nothing jumps.
    // Setting the same status again does not restart the blend, and before the first draw there is
    // nothing to blend from.
    if (status != status_ && drawnOnce_) {
        fromFill_ = drawnFill_;
        fromShadow_ = drawnShadow_;
        buttonChangedAt_ = engine::Clock::current().monotonicNow();
    }
    status_ = status;
    button_ = recordButtonState(status);
    queue_draw();
}

void AmbientRecordArea::setAlignmentTarget(double target) {
    if (target == alignTo_) return;
    // The current position must be read before alignTo_ changes, since alignmentNow uses it. Going
    // from 0 to 0.55 and redirected after 150 ms, the button sets off from 0.55 * 0.875 = 0.48125.
    alignFrom_ = alignmentNow();
    alignTo_ = target;
    alignStartedAt_ = engine::Clock::current().monotonicNow();
    queue_draw();
}

double AmbientRecordArea::alignmentNow() const {
    return alignFrom_ + (alignTo_ - alignFrom_) * easeOut(msSince(alignStartedAt_) / 300.0);
}

// The glow is smooth: drawn once at an eighth of the size in full strength,
// then scaled up and painted at this frame's alpha, which is the same picture.
void AmbientRecordArea::paintGlow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius,
                                  std::uint32_t accent, double alpha) {
    constexpr int kScale = 8;
    const int size = std::max(1, int(std::ceil(2 * radius / kScale)));
    // Only the accent and the size force a new surface; the alpha varies with the level and is
    // applied when painting. A radius of 300 needs just 75 by 75 pixels.
    if (!glow_ || glowAccent_ != accent || glow_->get_width() != size) {
        glow_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
        auto g = Cairo::Context::create(glow_);
        const double r = size / 2.0;
        auto gradient = Cairo::RadialGradient::create(r, r, 0, r, r, r);
        const double red = ((accent >> 16) & 0xff) / 255.0, green = ((accent >> 8) & 0xff) / 255.0,
                     blue = (accent & 0xff) / 255.0;
        gradient->add_color_stop_rgba(0, red, green, blue, 1);
        gradient->add_color_stop_rgba(1, red, green, blue, 0);
        g->set_source(gradient);
        g->paint();
        glowAccent_ = accent;
    }
    cr->save();
    cr->arc(cx, cy, radius, 0, 2 * M_PI);
    cr->clip();
    cr->translate(cx - radius, cy - radius);
    // The factor comes from the surface's real size because ceil may have enlarged it: a radius of
    // 301 gives 75.25, stored as 76, and still has to cover exactly 602 pixels.
    cr->scale(2 * radius / glow_->get_width(), 2 * radius / glow_->get_height());
    cr->set_source(glow_, 0, 0);
    // The filter belongs to the current source pattern, so it has to follow set_source.
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_BILINEAR);
    cr->paint_with_alpha(alpha);
    cr->restore();
}

long long AmbientRecordArea::elapsedMs() const { return msSince(startedAt_); }

void AmbientRecordArea::on_map() {
    Gtk::DrawingArea::on_map();
    // Redraws every frame while shown; the values come from engine::Clock.
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        return true;
    });
}

void AmbientRecordArea::on_unmap() {
    // The callback captures this and must not outlive the mapping; zeroing the id keeps it from
    // being removed twice.
    if (tick_) remove_tick_callback(tick_);
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

void AmbientRecordArea::buttonCentre(double& x, double& y) const {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double b = areaGeometry(w, h).buttonDiameter;
    x = w / 2.0;
    // Alignment 0 is the middle and 1 puts the button against the bottom edge. With a height of
    // 500, a diameter of 110 and 0.55, the centre is at 250 + 0.55 * 195 = 357.25. The max stops
    // an area shorter than the button from reversing the direction.
    y = h / 2.0 + alignmentNow() * std::max(0.0, (h - b) / 2.0);
}

bool AmbientRecordArea::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !button_.enabled) return false;
    double cx = 0, cy = 0;
    buttonCentre(cx, cy);
    const double b = areaGeometry(get_allocated_width(), get_allocated_height()).buttonDiameter;
    // The hit area is the disc itself, not its bounding square; a release outside it returns false
    // and stays available to other handlers.
    if (std::hypot(event->x - cx, event->y - cy) > b / 2.0) return false;
    if (onPress) onPress(button_.action);
    return true;
}

bool AmbientRecordArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    const AreaGeometry area = areaGeometry(w, h);
    const long long ms = elapsedMs();
    // The smoothing carries its value from call to call, so it advances once per draw and the
    // result is kept for the glow, rings, halo and levelNow.
    level_ = smoothing_.next(status_, levelDb_, breathAt(ms));
    double cx = 0, cy = 0;
    buttonCentre(cx, cy);
    const vondi::Argb accent = roleColor(*this, status_ == VoiceRecordingStatus::recording ? ColorRole::error
                                                                                            : ColorRole::primary);
    const double shortest = std::min(w, h);
    if (showsRipples(status_)) {
        paintGlow(cr, cx, cy, shortest * 0.75, accent, glowAlpha(level_));
        const double k = ringWeight(status_, level_);
        const double ripple = rippleAt(ms);
        for (int i = 0; i < 6; ++i) {
            const Ring ring = ringAt(ringPhase(ripple, i), area, k);
            if (ring.opacity <= 0) continue;
            vondi::setSourceArgb(cr->cobj(), accent, ring.opacity);
            cr->set_line_width(ring.border);
            // A stroke straddles its path, so half the border is taken off to make the outer edge
            // match the diameter: 110 with a border of 8 gives radius 51, reaching 55.
            cr->arc(cx, cy, std::max(0.0, (ring.diameter - ring.border) / 2.0), 0, 2 * M_PI);
            cr->stroke();
        }
    }
    const double b = area.buttonDiameter;
    vondi::setSourceArgb(cr->cobj(), accent, haloOpacity(level_));
    cr->arc(cx, cy, haloDiameter(level_, b) / 2.0, 0, 2 * M_PI);
    cr->fill();

    const ButtonShadow target = buttonShadow(status_);
    // The first draw uses 1 and shows the target at once, as the stored starting colour and shadow
    // are still the zero defaults.
    const double t = drawnOnce_ ? easeOut(msSince(buttonChangedAt_) / double(kButtonMorphMs)) : 1.0;
    const vondi::Argb fill = mixArgb(fromFill_, roleColor(*this, button_.fill), t);
    const double blur = fromShadow_.blur + (target.blur - fromShadow_.blur) * t;
    const double spread = fromShadow_.spread + (target.spread - fromShadow_.spread) * t;
    drawnFill_ = fill;
    drawnShadow_ = {blur, spread};
    drawnOnce_ = true;
    // The shadow: a few widening discs approximate the blur.
    for (int i = 4; i >= 1; --i) {
        // With a blur of 28 the discs extend 14, 10.5, 7 and 3.5 pixels beyond the spread. Their
        // low alphas add up where they overlap, so the shadow is densest near the button.
        vondi::setSourceArgb(cr->cobj(), fill, 0.35 / 4.0);
        cr->arc(cx, cy + 4, b / 2.0 + spread + blur * i / 8.0, 0, 2 * M_PI);
        cr->fill();
    }
    vondi::setSourceArgb(cr->cobj(), fill);
    cr->arc(cx, cy, b / 2.0, 0, 2 * M_PI);
    cr->fill();
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const vondi::Argb onFill = button_.fill == ColorRole::error ? scheme.onError
                               : button_.fill == ColorRole::primary ? scheme.onPrimary
                                                                    : scheme.onSurfaceVariant;
    if (button_.icon == RecordIcon::busyRing) {
        const double inset = 0.32 * b;
        vondi::setSourceArgb(cr->cobj(), onFill);
        cr->set_line_width(2.5);
        // One turn per second, with the arc covering three quarters of the circle.
        const double start = (ms % 1000) / 1000.0 * 2 * M_PI;
        cr->arc(cx, cy, b / 2.0 - inset, start, start + 1.5 * M_PI);
        cr->stroke();
    } else {
        const char* icon = button_.icon == RecordIcon::pause ? "pause" : button_.icon == RecordIcon::play ? "play_arrow"
                                                                                                        : "mic";
        drawIcon(*this, cr, icon, 0.42 * b, cx, cy, onFill);
    }
    return true;
}

BlinkingDot::BlinkingDot() {
    set_name("voice_recording_status_dot");
    set_size_request(10, 10);
    set_valign(Gtk::ALIGN_CENTER);
}

void BlinkingDot::on_map() {
    Gtk::DrawingArea::on_map();
    // Restarting on each mapping makes the dot begin its blink from the same phase whenever it
    // appears.
    startedAt_ = engine::Clock::current().monotonicNow();
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        return true;
    });
}

void BlinkingDot::on_unmap() {
    if (tick_) remove_tick_callback(tick_);
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

bool BlinkingDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    vondi::setSourceArgb(cr->cobj(), roleColor(*this, ColorRole::error), dotOpacityAt(msSince(startedAt_)));
    cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, 5, 0, 2 * M_PI);
    cr->fill();
    return true;
}

}  // namespace quillory::voice_recording
