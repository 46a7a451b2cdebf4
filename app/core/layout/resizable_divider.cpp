/*
 * Draws the bar between split panes and animates its thickness and colour when it is highlighted
 * or dragged. A state change records the look drawn at that moment, the target look and the start
 * time, then arms a timer that is started again after each tick until the change is over. Size
 * request and painting both derive the current look from those fields and the clock, so a late
 * frame skips ahead instead of stretching the animation.
 */
#include "app/core/layout/resizable_divider.h"

#include "engine/async/clock.h"
#include "engine/async/timer.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillory {

// Dragging wins over highlighting, whatever the second flag says.
ResizableDividerLook resizableDividerLook(bool dragging, bool highlighted, const vondi::AppThemeData& theme) {
    const std::uint32_t primary = theme.colorScheme.primary;
    if (dragging) return {4, primary};
    if (highlighted) {
        // Halves the theme colour's own alpha, so an opaque 0xFF gives 127.5, rounded to 0x80; the
        // colour bits are kept as they are.
        const std::uint32_t alpha = std::uint32_t(std::lround(((primary >> 24) & 0xFF) * 0.5));
        return {4, (alpha << 24) | (primary & 0x00FFFFFFu)};
    }
    return {1, theme.divider};
}

namespace {

using namespace std::chrono_literals;

constexpr engine::Duration kLookChange = 150ms;
constexpr engine::Duration kLookFrame = 16ms;

// Blends each 8-bit channel separately, since blending the packed number would carry between
// channels. With t at 0.5, a channel going from 0 to 255 becomes 128 and a thickness going from 1
// to 4 becomes 2.5. t must lie in 0 to 1 to keep channels in range.
ResizableDividerLook lerpLook(const ResizableDividerLook& a, const ResizableDividerLook& b, double t) {
    std::uint32_t argb = 0;
    for (int shift : {24, 16, 8, 0}) {
        const double from = (a.argb >> shift) & 0xFF;
        const double to = (b.argb >> shift) & 0xFF;
        argb |= std::uint32_t(std::lround(from + (to - from) * t)) << shift;
    }
    return {a.thickness + (b.thickness - a.thickness) * t, argb};
}

class ResizableDivider : public Gtk::DrawingArea, public engine::ui::SplitDividerState {
public:
    // The looks are worked out once here and the theme is not kept, so a later theme change needs
    // a new divider.
    ResizableDivider(engine::ui::SplitAxis axis, bool dragging, bool highlighted, const vondi::AppThemeData& theme)
        : axis_(axis),
          idle_(resizableDividerLook(false, false, theme)),
          highlighted_(resizableDividerLook(false, true, theme)),
          dragged_(resizableDividerLook(true, true, theme)) {
        set_name("resizable_divider");
        // Both ends are equal and no change is running, so a new divider appears in its look
        // without animating.
        from_ = to_ = lookFor(dragging, highlighted);
        if (axis_ == engine::ui::SplitAxis::vertical) {
            set_halign(Gtk::ALIGN_CENTER);
            set_valign(Gtk::ALIGN_FILL);
        } else {
            set_halign(Gtk::ALIGN_FILL);
            set_valign(Gtk::ALIGN_CENTER);
        }
        applyThickness();
    }

    void setDividerState(bool dragging, bool highlighted) override {
        const ResizableDividerLook target = lookFor(dragging, highlighted);
        // A repeated state does not restart a change that is already heading there.
        if (target == to_) return;
        // From wherever a change under way has got to.
        from_ = drawnLook();
        // Must follow the line above, because drawnLook() still needs the old target and start
        // time.
        to_ = target;
        start_ = engine::Clock::current().monotonicNow();
        changing_ = true;
        nextFrame();
    }

    ResizableDividerLook drawnLook() const {
        if (!changing_) return to_;
        return lerpLook(from_, to_, progress());
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const ResizableDividerLook look = drawnLook();
        const double width = get_allocated_width();
        const double height = get_allocated_height();
        // The exact thickness part way through a change, centred in the whole-pixel request.
        const bool vertical = axis_ == engine::ui::SplitAxis::vertical;
        const double w = vertical ? std::min(width, look.thickness) : width;
        const double h = vertical ? height : std::min(height, look.thickness);
        const double x = (width - w) / 2;
        const double y = (height - h) / 2;
        // Limited to half of each side so that opposite corners cannot overlap: a 1 px line gets
        // at most 0.5.
        const double r = std::min({vondi::AppShape::xs, w / 2, h / 2});
        cr->begin_new_sub_path();
        // Four quarter circles clockwise from the top-right corner; Cairo joins them with the
        // straight edges.
        cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        const std::uint32_t argb = look.argb;
        cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                            ((argb >> 24) & 0xFF) / 255.0);
        cr->fill();
        return true;
    }

private:
    const ResizableDividerLook& lookFor(bool dragging, bool highlighted) const {
        if (dragging) return dragged_;
        return highlighted ? highlighted_ : idle_;
    }

    // Clamped, so a late tick cannot overshoot the target look.
    double progress() const {
        const auto elapsed = engine::Clock::current().monotonicNow() - start_;
        return std::clamp(double(elapsed.count()) / double(kLookChange.count()), 0.0, 1.0);
    }

    // The last frame lands on the end of the change, not up to a frame after it.
    void nextFrame() {
        const engine::Duration left = kLookChange - (engine::Clock::current().monotonicNow() - start_);
        // Full frames end at 144 ms, and the last wait is then the remaining 6 ms. The lower bound
        // keeps the delay above zero when the time is already up.
        frame_.start(std::clamp(left, engine::Duration(1000), kLookFrame), [this] { tick(); });
    }

    void tick() {
        if (progress() >= 1) {
            // Cleared before the thickness is applied, so the final size and paint use the exact
            // target.
            changing_ = false;
        } else {
            nextFrame();
        }
        applyThickness();
        // Requested on each tick, since the colour can change while the whole-pixel size stays the
        // same.
        queue_draw();
    }

    void applyThickness() {
        // Rounds up so a part-way 2.5 gets 3 pixels to be drawn in; the tiny subtraction stops
        // rounding noise just above 4 from asking for 5.
        const int pixels = int(std::ceil(drawnLook().thickness - 1e-9));
        if (axis_ == engine::ui::SplitAxis::vertical) {
            set_size_request(pixels, -1);
        } else {
            set_size_request(-1, pixels);
        }
    }

    engine::ui::SplitAxis axis_;
    ResizableDividerLook idle_;
    ResizableDividerLook highlighted_;
    ResizableDividerLook dragged_;
    // The ends of the latest change; from_ and start_ matter only while changing_ is set.
    ResizableDividerLook from_;
    ResizableDividerLook to_;
    engine::Duration start_{};
    bool changing_ = false;
    engine::Timer frame_;
};

}  // namespace

// The result is managed, so the container it is added to takes over its deletion.
Gtk::Widget* buildResizableDivider(engine::ui::SplitAxis axis, bool dragging, bool highlighted,
                                   const vondi::AppThemeData& theme) {
    return Gtk::manage(new ResizableDivider(axis, dragging, highlighted, theme));
}

// During a change this is the in-between look, not the target; a widget of another type gives
// nullopt.
std::optional<ResizableDividerLook> drawnResizableDividerLook(const Gtk::Widget& divider) {
    if (const auto* own = dynamic_cast<const ResizableDivider*>(&divider)) return own->drawnLook();
    return std::nullopt;
}

}  // namespace quillory
