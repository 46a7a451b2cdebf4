/*
 * Scrolls a row of tools sideways and keeps the two edge covers in step with what lies hidden past
 * them. The strip lends its scrolled window's adjustment to a ToolStripScroll, which the host may
 * share, and both the arrow buttons and the host move the row through it. Any change of position
 * or size comes back as an adjustment signal, which works out the wanted covers and applies them
 * after the frame. The adjustment is lent as a bare pointer, so the strip must detach it before it
 * goes.
 */
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// Less than this past an edge counts as at the edge.
constexpr double kEdgeSlack = 0.5;

}  // namespace

double ToolStripScroll::offset() const { return adjustment_ ? adjustment_->get_value() : 0; }
double ToolStripScroll::minExtent() const { return adjustment_ ? adjustment_->get_lower() : 0; }
// The last offset that still fills the view: a 700 px row in a 400 px view gives 300. A row that
// fits gives the lower bound, so the range is never reversed for the clamps that use it.
double ToolStripScroll::maxExtent() const {
    if (!adjustment_) return 0;
    return std::max(adjustment_->get_lower(), adjustment_->get_upper() - adjustment_->get_page_size());
}

void ToolStripScroll::jumpTo(double to) {
    animation_.cancel();
    if (adjustment_) adjustment_->set_value(std::clamp(to, minExtent(), maxExtent()));
}

// The way is cut into steps of at most about 16 ms: 180 ms gives ceil(11.25) = 12 steps of 15 ms.
// A duration of zero or less is raised to 1 ms, which makes a single step. The target is clamped
// once, at the start, to the extents of that moment.
void ToolStripScroll::animateTo(double to, std::chrono::milliseconds duration) {
    if (!adjustment_) return;
    animation_.cancel();
    const double from = offset();
    const double target = std::clamp(to, minExtent(), maxExtent());
    const auto total = std::chrono::duration_cast<std::chrono::microseconds>(std::max(duration, std::chrono::milliseconds(1)));
    const int steps = std::max<int>(1, static_cast<int>(std::ceil(total.count() / 16000.0)));
    animation_ = engine::PeriodicTimer(total / steps, [this, from, target, steps](int tick) {
        const double t = std::min(1.0, static_cast<double>(tick) / steps);
        // Cubic ease-out: at half time 1 - 0.5^3 = 0.875 of the way is done. The last tick sets
        // the target itself, so rounding leaves no remainder.
        const double eased = 1 - std::pow(1 - t, 3);
        if (adjustment_) adjustment_->set_value(t >= 1 ? target : from + (target - from) * eased);
        if (t >= 1 || !adjustment_) animation_.cancel();
    });
}

// A running animation belongs to the previous adjustment and must not carry on in the new one.
void ToolStripScroll::attach(Gtk::Adjustment* adjustment) {
    animation_.cancel();
    adjustment_ = adjustment;
}

void ToolStripScroll::detach(Gtk::Adjustment* adjustment) {
    // If another strip has attached itself to the same scroll meanwhile, the old strip's late
    // detach must not cut it off.
    if (adjustment_ != adjustment) return;
    animation_.cancel();
    adjustment_ = nullptr;
}

ScrollableToolStrip::ScrollableToolStrip(engine::Ref ref, std::vector<Gtk::Widget*> children,
                                         std::shared_ptr<ToolStripScroll> scroll)
    : View(std::move(ref)), scroll_(scroll ? std::move(scroll) : std::make_shared<ToolStripScroll>()) {
    set_name("scrollable_tool_strip");
    set_hexpand(true);
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("scrollable_tool_strip_scroller");
    // Scrolls without a bar of its own: the edge controls and the wheel move it.
    scroller_->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scroller_->set_propagate_natural_height(true);
    scroller_->set_hexpand(true);
    row_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row_->set_name("scrollable_tool_strip_row");
    row_->set_halign(Gtk::ALIGN_START);
    scroller_->add(*row_);
    add(*scroller_);
    leftEdge_ = edgeControl(-1);
    rightEdge_ = edgeControl(+1);
    add_overlay(*leftEdge_);
    add_overlay(*rightEdge_);
    adjustment_ = scroller_->get_hadjustment();
    scroll_->attach(adjustment_.get());
    // value_changed reports a new position, changed reports new bounds or a new page size; the
    // covers depend on both.
    adjustment_->signal_value_changed().connect([this] { syncEdges(); });
    adjustment_->signal_changed().connect([this] { syncEdges(); });
    setChildren(std::move(children));
    show_all();
    // edgeControl leaves the covers visible and show_all passes over them, so they have to be
    // hidden by hand to match the initial false flags.
    leftEdge_->hide();
    rightEdge_->hide();
}

ScrollableToolStrip::~ScrollableToolStrip() {
    // The pending callback holds this, and the host's scroll may outlive the strip, so neither may
    // keep a way back to it.
    pendingEdges_.cancel();
    scroll_->detach(adjustment_.get());
}

Gtk::Widget* ScrollableToolStrip::edgeControl(int side) {
    const bool left = side < 0;
    auto* edge = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    edge->set_name(left ? "scrollable_tool_strip_left_edge" : "scrollable_tool_strip_right_edge");
    edge->set_size_request(kEdgeWidth, -1);
    edge->set_halign(left ? Gtk::ALIGN_START : Gtk::ALIGN_END);
    edge->set_valign(Gtk::ALIGN_FILL);
    const vondi::Argb surface = vondi::appThemeOf(*this).colorScheme.surface;
    // The gradient starts solid at the outer edge and fades inwards to the same colour with its
    // alpha bits cleared, so tools seem to slide under it.
    vondi::setOwnStylesheet(*edge, "tool-strip-edge",
                            std::string("box { background-image: linear-gradient(to ") + (left ? "right" : "left") + ", " +
                                vondi::cssColor(surface) + ", " + vondi::cssColor(surface & 0x00FFFFFFu) + "); }");
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(left ? "scrollable_tool_strip_more_left" : "scrollable_tool_strip_more_right");
    button->set_tooltip_text(left ? "More tools to the left" : "More tools");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_halign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*button, "tool-strip-edge-button", "button { padding: 0; min-width: 0; min-height: 0; }");
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(left ? "chevron_left" : "chevron_right", 20))));
    button->signal_clicked().connect([this, side] { step(side); });
    edge->pack_start(*button, true, true);
    edge->show_all();
    // Shown only by the edge tracking, never by a show_all of an ancestor.
    edge->set_no_show_all(true);
    return edge;
}

void ScrollableToolStrip::setChildren(std::vector<Gtk::Widget*> children) {
    // Null entries in the new list are skipped. The closing syncEdges still sees the extents from
    // before the next layout; the adjustment's changed signal brings the covers up to date
    // afterwards.
    for (Gtk::Widget* child : row_->get_children()) engine::ui::destroyOnIdle(*child);
    for (Gtk::Widget* child : children) {
        if (!child) continue;
        child->set_valign(Gtk::ALIGN_CENTER);
        row_->pack_start(*child, false, false);
    }
    row_->show_all();
    syncEdges();
}

void ScrollableToolStrip::step(int direction) {
    if (!scroll_->attached()) return;
    // Counted from the present offset, even in mid-animation: a click at 70 on the way to 140 aims
    // for 210. Near an end the clamp shortens the step, so 280 of 300 moves only 20.
    scroll_->animateTo(scroll_->offset() + (direction < 0 ? -1 : 1) * kStep, kStepDuration);
}

void ScrollableToolStrip::syncEdges() {
    const double before = std::max(0.0, scroll_->offset() - scroll_->minExtent());
    const double after = std::max(0.0, scroll_->maxExtent() - scroll_->offset());
    wantLeft_ = before > kEdgeSlack;
    wantRight_ = after > kEdgeSlack;
    // While a callback is pending only the wanted flags change; applyEdges reads them when it
    // runs, so several signals in one frame lead to one update with the latest values.
    if ((wantLeft_ == moreOnLeft_ && wantRight_ == moreOnRight_) || edgesPending_) return;
    // Shown or hidden after this frame, not in the middle of its layout.
    edgesPending_ = true;
    pendingEdges_ = afterFrame([this] { applyEdges(); });
}

void ScrollableToolStrip::applyEdges() {
    edgesPending_ = false;
    // The shown flags stay as they were while unmapped, so a later syncEdges still finds the
    // difference and schedules again.
    if (!get_mapped()) return;
    moreOnLeft_ = wantLeft_;
    moreOnRight_ = wantRight_;
    leftEdge_->set_visible(moreOnLeft_);
    rightEdge_->set_visible(moreOnRight_);
}

}  // namespace quillory
