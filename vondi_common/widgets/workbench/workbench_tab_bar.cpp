/*
 * Shows pinned tabs in a fixed group and the others in a scrolling row, and turns pointer input on
 * them into calls to the host. The host passes its whole state to rebuild, which keeps one view
 * per tab id and gives it the new data; input does not change the tab list here, so a tap or drop
 * takes effect when the host rebuilds. As a callback may rebuild or destroy the bar while a view's
 * handler still runs, the callbacks that report input are copied before the call, and views are
 * deleted on an idle turn.
 */
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"

#include "engine/async/clock.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/ui/wheel_delta.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/workbench/workbench_style.h"

#include <glibmm/main.h>
#include <gdkmm/frameclock.h>
#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace vondi {

namespace {

// Counted from one finished tap to the next, since tapped runs on the button's release.
constexpr auto kTabDoubleTapWindow = std::chrono::milliseconds(300);
constexpr auto kTabLongPress = std::chrono::milliseconds(500);
constexpr auto kTabBackgroundFade = std::chrono::milliseconds(200);
// How far a pressed pointer moves before a tab drag starts.
constexpr double kTabDragSlop = 4;
// A wheel notch moves the row this many pixels.
constexpr double kTabRowWheelStep = 50;

// The stylesheet is parsed on the first call, and that one provider then serves all later callers.
const Glib::RefPtr<Gtk::CssProvider>& tabBarStyle() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".workbench-close { padding: 0; margin: 0; min-width: 0; min-height: 0; border: none;"
            " background: none; box-shadow: none; }"
            ".workbench-row scrollbar, .workbench-row scrollbar slider { min-height: 3px; min-width: 3px; }"
            ".workbench-row scrollbar { padding: 0; margin: 0; border: none; }"
            ".workbench-row, .workbench-row viewport { background: none; border: none; }");
        return css;
    }();
    return provider;
}

void styleTabBarPart(Gtk::Widget& widget, const char* styleClass) {
    widget.get_style_context()->add_provider(tabBarStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    widget.get_style_context()->add_class(styleClass);
}

// A provider added to a style context serves that widget alone and not its children, so the tree
// is walked. Children added after the walk are not reached; they need a styling call of their own,
// as the close button gets in TabView.
void styleTabBarTree(Gtk::Widget& widget) {
    widget.get_style_context()->add_provider(tabBarStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) styleTabBarTree(*child);
    }
}

// A label whose natural width stops at a cap, so a long title is cut with an ellipsis.
class TabTitleLabel : public Gtk::Label {
public:
    // Called on each rebuild, so an unchanged cap returns early and spares the row a new layout.
    void setCap(int cap) {
        if (cap_ == cap) return;
        cap_ = cap;
        queue_resize();
    }

protected:
    // With a cap of 180, a title 240 wide asks for 180 and one 90 wide still asks for 90. The
    // minimum is lowered along with it, because GTK expects a minimum no larger than the natural
    // width.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Label::get_preferred_width_vfunc(minimum, natural);
        natural = std::min(natural, cap_);
        minimum = std::min(minimum, natural);
    }

private:
    int cap_ = 180;
};

// A 1-pixel vertical line.
class PinnedGroupEnd : public Gtk::DrawingArea {
public:
    PinnedGroupEnd() { set_size_request(1, -1); }
    void setColor(Argb color) {
        color_ = color;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        setSourceArgb(cr->cobj(), color_);
        workbench_detail::fillWidget(cr, *this);
        return true;
    }

private:
    Argb color_ = 0;
};

}  // namespace

// One tab of the bar; kept per tab id across rebuilds so its hover survives.
class WorkbenchTabBarCore::TabView : public Gtk::EventBox, public WorkbenchDropTarget, public WorkbenchDragSource {
public:
    explicit TabView(WorkbenchTabBarCore& bar)
        : WorkbenchDropTarget(*this, WorkbenchDropLayer::tab), bar_(&bar), row_(Gtk::ORIENTATION_HORIZONTAL, 0) {
        // A window of its own: pointer events arrive in the tab's own coordinates.
        set_visible_window(true);
        // Leaves the background to on_draw, which paints it from the theme.
        set_app_paintable(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                   Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
        row_.set_margin_start(10);
        row_.set_margin_end(2);
        title_.set_ellipsize(Pango::ELLIPSIZE_END);
        title_.set_single_line_mode(true);
        title_.set_margin_start(6);
        title_.set_margin_end(2);
        slot_.set_halign(Gtk::ALIGN_CENTER);
        slot_.set_valign(Gtk::ALIGN_CENTER);
        close_.set_relief(Gtk::RELIEF_NONE);
        close_.set_focus_on_click(false);
        styleTabBarPart(close_, "workbench-close");
        close_.add(*Gtk::manage(Glib::wrap(materialIcon("close", 13))));
        // The index is read at the click and not captured here, since setData changes it when tabs
        // are moved or closed.
        close_.signal_clicked().connect([this] {
            if (!bar_) return;
            // Copies: the host may rebuild the bar from inside its callbacks.
            if (auto onClose = bar_->settings_.onClose) onClose(index_);
        });
        // Returning false lets the button's own enter handling run as well.
        close_.signal_enter_notify_event().connect([this](GdkEventCrossing*) { return setHover(true), false; });
        pin_ = Gtk::manage(Glib::wrap(materialIcon("push_pin", 13)));
        pin_->set_halign(Gtk::ALIGN_CENTER);
        pin_->set_valign(Gtk::ALIGN_CENTER);
        // Shown or hidden by pinning alone, whatever show_all does around them.
        close_.set_no_show_all(true);
        pin_->set_no_show_all(true);
        // show_all skips the button because of the flag above, and its icon with it, so the icon
        // is shown by hand once. Later only the button itself is switched.
        close_.get_child()->show();
        // Button and pin share one slot, and setData shows exactly one of them. The slot's fixed
        // size keeps the tab equally wide when it is pinned or unpinned.
        slot_.pack_start(close_, true, true);
        slot_.pack_start(*pin_, true, true);
        row_.pack_start(iconHolder_, false, false);
        row_.pack_start(title_, false, false);
        row_.pack_start(slot_, false, false);
        iconHolder_.set_valign(Gtk::ALIGN_CENTER);
        title_.set_valign(Gtk::ALIGN_CENTER);
        add(row_);
        show_all();
        signal_grab_broken_event().connect([this](GdkEventGrabBroken*) { return grabBroken(); });
    }

    // Takes over the tab's new state and place. The comparisons with the old data must come before
    // data_ is replaced, and bar_ must not be null: rebuild, the caller, passes itself to the
    // view's constructor.
    void setData(const Tab& tab, int index) {
        index_ = index;
        const bool iconChanged = !data_ || data_->icon != tab.icon;
        const bool known = data_.has_value();
        const bool wasActive = known && data_->active;
        // Where the front look stands now, before the new data moves its target.
        const double shownFront = known ? frontAmount() : 0.0;
        data_ = tab;
        const std::string& prefix = bar_->settings_.keyPrefix;
        set_name(prefix + "_tab_" + tab.id);
        close_.set_name("close_" + prefix + "_tab_" + tab.id);
        pin_->set_name("pinned_" + prefix + "_tab_" + tab.id);
        close_.set_tooltip_text("Close " + tab.title);
        if (iconChanged) {
            // Taking a managed widget out does not free it.
            if (icon_) iconHolder_.remove(*icon_);
            delete icon_;
            icon_ = Gtk::manage(Glib::wrap(materialIcon(tab.icon, 15)));
            iconHolder_.pack_start(*icon_, false, false);
            icon_->show();
        }
        close_.set_visible(!tab.pinned);
        pin_->set_visible(tab.pinned);
        // Compact bars get a larger square around the button, 44 pixels instead of 26.
        const int side = bar_->settings_.compact ? 44 : 26;
        slot_.set_size_request(side, side);
        close_.set_size_request(side, side);
        title_.setCap(static_cast<int>(bar_->settings_.maxTitleWidth));
        // A new view shows its look at once; only a known tab whose active flag flipped fades. It
        // starts from the amount now on screen, so switching back halfway through a fade does not
        // jump.
        if (known && wasActive != tab.active) fadeBackground(shownFront);
        restyle();
    }

    // The bar went away while this view waits for its idle turn.
    void detach() { bar_ = nullptr; }

    // Needs an earlier setData, which rebuild calls right after it creates a view.
    const Tab& data() const { return *data_; }
    int index() const { return index_; }
    std::optional<WorkbenchDropEdge> dropLine() const { return dropLine_; }

    // Colours and font are written into the title's markup, so a change of theme, hover, focus or
    // data has to come through here to show. Before the first setData and after detach there is
    // nothing to style from, and it returns.
    void restyle() {
        if (!data_ || !bar_) return;
        const AppThemeData& theme = appThemeOf(*this);
        const ColorScheme& scheme = theme.colorScheme;
        const Argb titleColor = data_->active           ? scheme.onSurface
                                : bar_->settings_.focused ? scheme.onSurfaceVariant
                                                         : withOpacity(scheme.onSurfaceVariant, 0.8);
        title_.set_markup(workbench_detail::styledMarkup(data_->title, theme.textTheme.labelMedium, titleColor,
                                                         data_->preview));
        if (icon_) workbench_detail::setInk(*icon_, titleColor);
        workbench_detail::setInk(close_, scheme.onSurfaceVariant);
        workbench_detail::setInk(*pin_, scheme.onSurfaceVariant);
        // Hover works through opacity because visibility already tells unpinned from pinned. A
        // compact bar shows the button on all its unpinned tabs, without waiting for hover.
        close_.set_opacity(bar_->settings_.compact || hovered_ || data_->active ? 1.0 : 0.0);
        queue_draw();
    }

protected:
    // Painted back to front: the front look, then the drop tint with its edge line, then the icon,
    // title and button through the base class. Calling the base class first would put the fills
    // over the title.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!bar_) return false;
        const ColorScheme& scheme = appThemeOf(*this).colorScheme;
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const double front = frontAmount();
        if (front > 0) {
            setSourceArgb(cr->cobj(), withOpacity(scheme.surface, front * alphaOf(scheme.surface) / 255.0));
            workbench_detail::fillWidget(cr, *this);
            const Argb line = bar_->settings_.focused ? scheme.primary : scheme.outline;
            setSourceArgb(cr->cobj(), withOpacity(line, front));
            cr->rectangle(0, h - 2, w, 2);
            cr->fill();
        }
        if (dropLine_) {
            setSourceArgb(cr->cobj(), withOpacity(scheme.primary, 0.08));
            workbench_detail::fillWidget(cr, *this);
            setSourceArgb(cr->cobj(), scheme.primary);
            cr->rectangle(*dropLine_ == WorkbenchDropEdge::left ? 0 : w - 2, 0, 2, h);
            cr->fill();
        }
        return Gtk::EventBox::on_draw(cr);
    }

    bool on_enter_notify_event(GdkEventCrossing*) override { return setHover(true), false; }
    bool on_leave_notify_event(GdkEventCrossing* event) override {
        // Moving onto the close button is still over the tab.
        if (event->detail != GDK_NOTIFY_INFERIOR) setHover(false);
        return false;
    }

    bool on_button_press_event(GdkEventButton* event) override {
        // GTK sends an extra double-press event after the second plain press. It is swallowed
        // here, as tapped finds double taps by its own clock.
        if (!bar_ || event->type != GDK_BUTTON_PRESS) return true;
        if (event->button == 2) {
            if (auto onMiddleClick = bar_->settings_.onMiddleClick) onMiddleClick(index_);
            return true;
        }
        // The menu opens on release; the flag ties that release to a press that began on this tab.
        if (event->button == 3) {
            secondaryPressed_ = true;
            return true;
        }
        if (event->button != 1) return false;
        pressed_ = true;
        longPressed_ = false;
        moved_ = false;
        pressX_ = event->x;
        pressY_ = event->y;
        // Only compact bars open the menu by a long press. The timer checks pressed_ again when it
        // fires, and longPressed_ then keeps the release from also selecting the tab.
        if (bar_->settings_.compact) {
            longPress_.start(kTabLongPress, [this] {
                if (!pressed_ || !bar_) return;
                longPressed_ = true;
                bar_->openMenu(*this, get_allocated_width() / 2.0, get_allocated_height() / 2.0);
            });
        }
        return true;
    }

    bool on_motion_notify_event(GdkEventMotion* event) override {
        if (!bar_) return false;
        if (dragging_) {
            WorkbenchDragSession::moveTo(event->x, event->y);
            return true;
        }
        if (!pressed_ || longPressed_) return false;
        // A move of 3 across and 2 down is 3.6 pixels and still a tap; 3 and 3 make 4.2 and pass
        // the slop. The distance is taken from the press point, not from the last event, so slow
        // movement counts too.
        if (std::hypot(event->x - pressX_, event->y - pressY_) < kTabDragSlop) return false;
        // Moved too far for a tap or a long press.
        moved_ = true;
        longPress_.cancel();
        // In a compact bar, or without dragData, the movement has still spoiled the tap, but no
        // drag starts.
        if (bar_->settings_.compact || !bar_->settings_.dragData) return false;
        auto data = bar_->settings_.dragData(index_);
        // The host supplies the rest of the drag data; id, title and icon are overwritten with
        // this tab's own.
        data.tabId = data_->id;
        data.title = data_->title;
        data.icon = data_->icon;
        // dragEnded undoes both the flag and the dimming. While the flag is set, motion goes
        // straight to the session and the release becomes a drop.
        dragging_ = true;
        set_opacity(0.35);
        WorkbenchDragSession::start(*this, this, std::move(data));
        WorkbenchDragSession::moveTo(event->x, event->y);
        return true;
    }

    bool on_button_release_event(GdkEventButton* event) override {
        if (!bar_) return false;
        if (event->button == 3 && secondaryPressed_) {
            secondaryPressed_ = false;
            bar_->openMenu(*this, event->x, event->y);
            return true;
        }
        if (event->button != 1 || !pressed_) return false;
        pressed_ = false;
        longPress_.cancel();
        // The drop can reach the host's onDrop, which may rebuild and take this very view out of
        // the bar. The view stays alive until an idle turn, so returning from here still works.
        if (dragging_) {
            WorkbenchDragSession::drop(event->x, event->y);
            return true;
        }
        const bool inside =
            event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() && event->y < get_allocated_height();
        // A release outside the tab, after a long press or after a move past the slop selects
        // nothing.
        if (!longPressed_ && !moved_ && inside) bar_->tapped(index_);
        return true;
    }

    // Another grab took the pointer, so the release may never arrive. The press and its timer are
    // dropped, and a running drag is cancelled rather than left hanging.
    bool grabBroken() {
        pressed_ = false;
        longPress_.cancel();
        if (dragging_) WorkbenchDragSession::cancel();
        return false;
    }

private:
    bool acceptsDrag(const WorkbenchDragData& drag) override {
        // Its own drag falls through to the bar.
        if (drag.source == this || !bar_) return false;
        return bar_->settings_.acceptsDrag && bar_->settings_.acceptsDrag(drag);
    }

    // Marks the side on which the dragged tab would land. Within one pane, dragging tab 3 over tab
    // 1 marks the left edge and tab 0 over tab 1 the right one; a tab from another pane marks the
    // left. It redraws only when the side changes, as this runs on pointer movement.
    void dragMoved(const WorkbenchDragData& drag, double, double) override {
        if (!bar_) return;
        // Lands before this tab when it comes from elsewhere or from its right.
        bool before = drag.fromPane != bar_->settings_.paneId;
        if (!before) {
            int from = -1;
            for (std::size_t i = 0; i < bar_->settings_.tabs.size(); ++i) {
                if (bar_->settings_.tabs[i].id == drag.tabId) from = static_cast<int>(i);
            }
            before = from > index_;
        }
        auto edge = before ? WorkbenchDropEdge::left : WorkbenchDropEdge::right;
        if (dropLine_ != edge) {
            dropLine_ = edge;
            queue_draw();
        }
    }

    void dragLeft() override {
        if (!dropLine_) return;
        dropLine_.reset();
        queue_draw();
    }

    // The line is cleared before the host is told, since onDrop may rebuild the bar and remove
    // this view.
    void dragDropped(const WorkbenchDragData& drag, double, double) override {
        dragLeft();
        if (!bar_) return;
        if (auto onDrop = bar_->settings_.onDrop) onDrop(drag, index_);
    }

    // The view's own state is reset before the check for the bar, so it is restored even when the
    // bar has gone.
    void dragEnded(bool) override {
        dragging_ = false;
        set_opacity(1.0);
        if (!bar_) return;
        if (auto onDragEnd = bar_->settings_.onDragEnd) onDragEnd();
    }

    // Returns false in both cases. The early return matters because enter events of the tab and of
    // its close button can both report the same state.
    bool setHover(bool hovered) {
        if (hovered_ == hovered) return false;
        hovered_ = hovered;
        restyle();
        return false;
    }

    // How far the front look has faded in, 0 to 1.
    double frontAmount() const {
        const double target = data_ && data_->active ? 1.0 : 0.0;
        // With no fade running, the look follows the active flag alone.
        if (!fadeStart_) return target;
        const auto elapsed = engine::Clock::current().monotonicNow() - *fadeStart_;
        const double t = std::clamp(std::chrono::duration<double>(elapsed) / kTabBackgroundFade, 0.0, 1.0);
        // Runs linearly from fadeFrom_ to the target. Fading in from 0, 50 of 200 ms give 0.25; if
        // the tab is deactivated then, the new fade starts at 0.25 and stands at 0.125 after 100
        // ms.
        return target > 0 ? t * target + (1 - t) * fadeFrom_ : (1 - t) * fadeFrom_;
    }

    void fadeBackground(double from) {
        fadeFrom_ = from;
        fadeStart_ = engine::Clock::current().monotonicNow();
        // queue_draw only schedules a draw, so on the last tick fadeStart_ is already reset when
        // the draw happens, and frontAmount returns the exact target.
        fadeTick_ = engine::PeriodicTimer(std::chrono::milliseconds(16), [this](int) {
            queue_draw();
            if (engine::Clock::current().monotonicNow() - *fadeStart_ >= kTabBackgroundFade) {
                fadeStart_.reset();
                fadeTick_.cancel();
            }
        });
    }

    WorkbenchTabBarCore* bar_;  // null once the bar is gone
    Gtk::Box row_;
    Gtk::Box iconHolder_;
    TabTitleLabel title_;
    Gtk::Box slot_;
    Gtk::Button close_;
    Gtk::Widget* pin_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    // Empty until the first setData; later calls compare against it.
    std::optional<Tab> data_;
    int index_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
    bool secondaryPressed_ = false;
    bool longPressed_ = false;
    bool moved_ = false;
    bool dragging_ = false;
    double pressX_ = 0;
    double pressY_ = 0;
    engine::Timer longPress_;
    std::optional<WorkbenchDropEdge> dropLine_;
    // Set only while a fade runs, and holds the monotonic time at which it began.
    std::optional<engine::Duration> fadeStart_;
    double fadeFrom_ = 0;
    engine::PeriodicTimer fadeTick_;
};

struct WorkbenchTabBarCore::Impl {
    Gtk::Box outer{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box leading{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box pinned{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box pinnedTabs{Gtk::ORIENTATION_HORIZONTAL, 0};
    PinnedGroupEnd pinnedEnd;
    Gtk::ScrolledWindow row;
    Gtk::Box rowContent{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box unpinnedTabs{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label empty;
    Gtk::Box trailing{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::vector<Gtk::Widget*> leadingViews;
    std::vector<Gtk::Widget*> trailingViews;
    // Keyed by tab id and owned here, not managed by GTK. A view taken out of its box therefore
    // has to be released and deleted explicitly.
    std::map<std::string, std::unique_ptr<TabView>> views;
    // Id of the tab last brought into view, so that a rebuild with the same front tab leaves the
    // row where the user scrolled it.
    std::string revealed;
    std::string lastTapId;
    std::optional<engine::Duration> lastTapAt;
    Gtk::Popover* menuPopover = nullptr;
    engine::Subscription menuGone;
    engine::Subscription themeListener;
    guint revealTick = 0;
    // Holds a reference while the after-paint handler is connected; null means that no handler is
    // pending, whatever afterPaint still contains.
    GdkFrameClock* afterPaintClock = nullptr;
    gulong afterPaint = 0;
};

WorkbenchTabBarCore::WorkbenchTabBarCore()
    : WorkbenchDropTarget(*this, WorkbenchDropLayer::bar), impl_(std::make_unique<Impl>()) {
    set_visible_window(true);
    set_app_paintable(true);
    auto& d = *impl_;
    d.pinned.pack_start(d.pinnedTabs, false, false);
    d.pinned.pack_start(d.pinnedEnd, false, false);
    d.row.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    d.row.set_shadow_type(Gtk::SHADOW_NONE);
    d.row.set_hexpand(true);
    styleTabBarPart(d.row, "workbench-row");
    d.rowContent.pack_start(d.unpinnedTabs, false, false);
    d.rowContent.pack_start(d.empty, false, false);
    d.empty.set_margin_start(12);
    d.empty.set_valign(Gtk::ALIGN_CENTER);
    d.empty.set_name("workbench_empty_label");
    d.row.add(d.rowContent);
    // Has to follow the add above, so that the walk finds the viewport and the content inside the
    // row.
    styleTabBarTree(d.row);
    d.row.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    // Connected ahead of the scrolled window's default handler, so that onWheel can turn a
    // vertical wheel into sideways movement first.
    d.row.signal_scroll_event().connect([this](GdkEventScroll* event) { return onWheel(event); }, false);
    d.outer.pack_start(d.leading, false, false);
    d.outer.pack_start(d.pinned, false, false);
    d.outer.pack_start(d.row, true, true);
    d.outer.pack_start(d.trailing, false, false);
    add(d.outer);
    // Must run before the no-show-all flags are set below. With the flags first, show_all would
    // skip the pinned group, and its inner box and end line would stay hidden even after rebuild
    // shows the group.
    d.outer.show_all();
    // Shown or hidden by the tabs alone, whatever show_all does around the bar.
    for (Gtk::Widget* managed : {static_cast<Gtk::Widget*>(&d.pinned), static_cast<Gtk::Widget*>(&d.empty),
                                 static_cast<Gtk::Widget*>(&d.unpinnedTabs)}) {
        managed->set_no_show_all(true);
    }
    // The theme is looked up through the widget, so the listener is renewed and the colours are
    // read again whenever the bar's ancestors change.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        impl_->themeListener = listenAppTheme(*this, [this](const AppThemeData&) { restyle(); });
        restyle();
    });
}

// Whatever could still call back with this bar goes first: the tick, the after-paint handler and
// the menu. Each view is detached before it leaves its box, so that its handlers find a null bar_
// from then on.
WorkbenchTabBarCore::~WorkbenchTabBarCore() {
    // A widget GTK destroyed first has dropped its tick callbacks already.
    if (impl_->revealTick && GTK_IS_WIDGET(gobj())) remove_tick_callback(impl_->revealTick);
    stopAfterPaint();
    closeMenu();
    // A view's own handler may be what destroys the bar: views go on an idle turn, detached.
    for (auto& [id, view] : impl_->views) {
        auto* released = view.release();
        released->detach();
        if (auto* parent = released->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*released);
        Glib::signal_idle().connect_once([released] { delete released; });
    }
}

std::optional<WorkbenchDropEdge> WorkbenchTabBarCore::dropLineOn(const std::string& id) const {
    auto it = impl_->views.find(id);
    return it == impl_->views.end() ? std::nullopt : it->second->dropLine();
}

// Replaces settings_ as a whole, including the callbacks; one that is running at this moment
// survives only through its caller's copy. Tab ids must be unique: two tabs with one id would
// share a single view, and the later one's data would win.
void WorkbenchTabBarCore::rebuild(Settings settings) {
    settings_ = std::move(settings);
    auto& d = *impl_;
    set_size_request(-1, static_cast<int>(settings_.height));
    // Remembers the views of both sides before either is replaced. One that moved from leading to
    // trailing is then found in the new lists and kept, not deleted.
    std::vector<Gtk::Widget*> dropped = d.leadingViews;
    dropped.insert(dropped.end(), d.trailingViews.begin(), d.trailingViews.end());
    replaceViews(d.leadingViews, settings_.leading, d.leading);
    replaceViews(d.trailingViews, settings_.trailing, d.trailing);
    // The bar owns the managed views it was given.
    for (auto* view : dropped) {
        if (std::find(d.leadingViews.begin(), d.leadingViews.end(), view) == d.leadingViews.end() &&
            std::find(d.trailingViews.begin(), d.trailingViews.end(), view) == d.trailingViews.end()) {
            workbench_detail::deleteWhenIdleUnlessAdopted(*view);
        }
    }

    // Views of ids that left go on an idle turn: a drop handler may be running in one.
    for (auto it = d.views.begin(); it != d.views.end();) {
        const bool kept = std::any_of(settings_.tabs.begin(), settings_.tabs.end(),
                                      [&](const Tab& t) { return t.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        auto* view = it->second.release();
        if (auto* parent = view->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*view);
        Glib::signal_idle().connect_once([view] { delete view; });
        it = d.views.erase(it);
    }
    // Reordered in place: taking every view out would lay the whole row out anew.
    int pinnedCount = 0;
    int unpinnedCount = 0;
    for (std::size_t i = 0; i < settings_.tabs.size(); ++i) {
        const Tab& tab = settings_.tabs[i];
        // An id not seen before gets an empty entry, which the next line fills. A known id keeps
        // its view, and with it the hover, a running fade and a drag in progress.
        auto& view = d.views[tab.id];
        if (!view) view = std::make_unique<TabView>(*this);
        view->setData(tab, static_cast<int>(i));
        Gtk::Box& box = tab.pinned ? d.pinnedTabs : d.unpinnedTabs;
        // True for a new view and for a tab that was just pinned or unpinned; the latter moves
        // between the boxes without being created again.
        if (view->get_parent() != &box) {
            if (auto* parent = view->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*view);
            box.pack_start(*view, false, false);
        }
        // Positions count within each box, while the view's index counts over all tabs. For A
        // pinned, B, C pinned, D, the pinned box gets A at 0 and C at 1 and the other box B at 0
        // and D at 1, yet D's index stays 3.
        box.reorder_child(*view, tab.pinned ? pinnedCount++ : unpinnedCount++);
        view->show();
    }
    d.pinned.set_visible(pinnedCount > 0);
    d.empty.set_visible(settings_.tabs.empty());
    d.unpinnedTabs.set_visible(!settings_.tabs.empty());
    restyle();
    revealFront();
}

// Swaps the contents of one side of the bar. A view moving from trailing to leading is taken from
// the trailing box in the second loop; when the trailing side follows, its parent is no longer
// that box and it is left alone.
void WorkbenchTabBarCore::replaceViews(std::vector<Gtk::Widget*>& current, const std::vector<Gtk::Widget*>& wanted,
                                       Gtk::Box& box) {
    if (current == wanted) return;
    for (auto* view : current) {
        if (view->get_parent() == &box) box.remove(*view);
    }
    for (auto* view : wanted) {
        // It may come over from the other side of the bar.
        if (auto* parent = view->get_parent()) parent->remove(*view);
        box.pack_start(*view, false, false);
        view->show();
    }
    current = wanted;
}

// The one place that carries theme and focus changes to all parts. The empty label's text is set
// here too, as its colour is part of the markup.
void WorkbenchTabBarCore::restyle() {
    auto& d = *impl_;
    const AppThemeData& theme = appThemeOf(*this);
    d.pinnedEnd.setColor(theme.colorScheme.outlineVariant);
    d.empty.set_markup(workbench_detail::styledMarkup(settings_.emptyLabel, theme.textTheme.bodySmall,
                                                      theme.colorScheme.onSurfaceVariant));
    for (auto& [id, view] : d.views) view->restyle();
    queue_draw();
}

bool WorkbenchTabBarCore::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    setSourceArgb(cr->cobj(), dragOverBar_ ? withOpacity(scheme.primaryContainer, 0.5)
                                                     : scheme.surfaceContainerLowest);
    workbench_detail::fillWidget(cr, *this);
    return Gtk::EventBox::on_draw(cr);
}

// Selects on each tap and, when it is the second in time, also reports a double tap. Two taps on
// one tab 250 ms apart give onSelect, onSelect, onDoubleTap; at 350 ms apart, or on different
// tabs, there are only the two selects.
void WorkbenchTabBarCore::tapped(int index) {
    auto& d = *impl_;
    // The id is compared and not the index, because the first tap's onSelect may have led to a
    // rebuild that moved the tabs.
    const std::string id = settings_.tabs.at(index).id;
    const auto now = engine::Clock::current().monotonicNow();
    const bool doubleTap = d.lastTapAt && d.lastTapId == id && now - *d.lastTapAt <= kTabDoubleTapWindow;
    d.lastTapId = id;
    d.lastTapAt = now;
    // Copies: the host may rebuild the bar from inside onSelect.
    auto onSelect = settings_.onSelect;
    auto onDoubleTap = settings_.onDoubleTap;
    if (onSelect) onSelect(index);
    if (doubleTap && onDoubleTap) onDoubleTap(index);
}

// The entries are asked for at each opening, so they match the tab's present state. With no
// entries it returns before closeMenu, and x and y are in the tab's own coordinates.
void WorkbenchTabBarCore::openMenu(TabView& tab, double x, double y) {
    if (!settings_.menuFor) return;
    auto entries = settings_.menuFor(tab.index());
    if (entries.empty()) return;
    auto& d = *impl_;
    closeMenu();
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    content->set_name(settings_.keyPrefix + "_tab_menu");
    for (auto& entry : entries) {
        if (entry.divider) {
            content->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false, 4);
            continue;
        }
        auto* item = Gtk::manage(new Gtk::Button(entry.label));
        item->set_name(entry.key);
        item->set_relief(Gtk::RELIEF_NONE);
        if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child())) {
            label->set_xalign(0);
            // Menu text, not a link-coloured text button; disabled entries at Material's 38 %.
            workbench_detail::setInk(*label, entry.enabled ? scheme.onSurface : withOpacity(scheme.onSurface, 0.38));
        }
        if (entry.height > 0) item->set_size_request(-1, entry.height);
        item->set_sensitive(entry.enabled);
        // The menu is closed before the action runs, as the action may rebuild the bar. The button
        // and its captured action last until the idle turn on which the popover is destroyed.
        item->signal_clicked().connect([this, action = entry.action] {
            closeMenu();
            if (action) action();
        });
        content->pack_start(*item, false, false);
    }
    // popup shows the popover itself but not what is inside it, so the content is shown
    // beforehand.
    content->show_all();
    auto* popover = Gtk::manage(new Gtk::Popover(tab));
    popover->set_name(settings_.keyPrefix + "_tab_menu_popover");
    popover->add(*content);
    popover->set_position(Gtk::POS_BOTTOM);
    popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    popover->signal_closed().connect([this] { closeMenu(); });
    // Covers a popover that is destroyed from outside, for instance along with its tab; closeMenu
    // would otherwise work on a stale pointer.
    d.menuGone = engine::ui::onWidgetDestroy(*popover, [this] { impl_->menuPopover = nullptr; });
    d.menuPopover = popover;
    popover->popup();
}

void WorkbenchTabBarCore::closeMenu() {
    auto& d = *impl_;
    auto* popover = d.menuPopover;
    if (!popover) return;
    // Cleared before popdown, because the closed signal calls closeMenu again, and that call must
    // find nothing left to do.
    d.menuPopover = nullptr;
    d.menuGone.cancel();
    popover->popdown();
    // On an idle turn, since an entry's handler may be running in it; not at all when its window took it along.
    Glib::signal_idle().connect_once(
        sigc::track_obj([popover] { gtk_widget_destroy(GTK_WIDGET(popover->gobj())); }, *popover));
}

// Scrolls to the front tab only when a different one came to the front. A tab just added has no
// position yet, so the scrolling waits for a frame to lay the row out.
void WorkbenchTabBarCore::revealFront() {
    auto& d = *impl_;
    auto front = std::find_if(settings_.tabs.begin(), settings_.tabs.end(), [](const Tab& t) { return t.active; });
    if (front == settings_.tabs.end() || front->id == d.revealed) return;
    d.revealed = front->id;
    // Only the latest request counts, so a tick still waiting for an earlier tab is replaced.
    if (d.revealTick) remove_tick_callback(d.revealTick);
    // After the next frame, when the row has laid the tab out.
    d.revealTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        // Returning false below ends the tick callback, so its id is forgotten here; removing it
        // again later would refer to a callback that no longer exists.
        impl_->revealTick = 0;
        // After this frame's layout, when the row has placed the tab.
        stopAfterPaint();
        // Tick callbacks run before the frame's layout, so the work moves on to the after-paint
        // signal of the same clock. The reference keeps the clock valid for the disconnect even if
        // the bar leaves its window meanwhile.
        impl_->afterPaintClock = GDK_FRAME_CLOCK(g_object_ref(clock->gobj()));
        impl_->afterPaint = g_signal_connect(impl_->afterPaintClock, "after-paint",
                                             G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                                                 auto* bar = static_cast<WorkbenchTabBarCore*>(self);
                                                 // Disconnects first, which makes the handler run
                                                 // once; otherwise the row would jump back to this
                                                 // tab after every frame.
                                                 bar->stopAfterPaint();
                                                 bar->scrollToRevealed();
                                             }),
                                             this);
        return false;
    });
}

void WorkbenchTabBarCore::stopAfterPaint() {
    auto& d = *impl_;
    if (!d.afterPaintClock) return;
    g_signal_handler_disconnect(d.afterPaintClock, d.afterPaint);
    g_object_unref(d.afterPaintClock);
    d.afterPaintClock = nullptr;
}

// Moves the row just far enough to show the tab. The view is looked up again by id, as it may have
// left since the request, and a pinned tab is skipped because it sits outside the scrolling row.
void WorkbenchTabBarCore::scrollToRevealed() {
    auto& d = *impl_;
    auto it = d.views.find(d.revealed);
    if (it == d.views.end() || it->second->get_parent() != &d.unpinnedTabs || !get_mapped()) return;
    int x = 0;
    int y = 0;
    if (!it->second->translate_coordinates(d.rowContent, 0, 0, x, y)) return;
    auto adjustment = d.row.get_hadjustment();
    const double width = it->second->get_allocated_width();
    const double page = adjustment->get_page_size();
    double value = adjustment->get_value();
    // With a page of 300 at 0, a tab at 350 that is 120 wide gives 350 + 120 - 300 = 170. A tab
    // 400 wide would give 450, which the next line brings back to 350, so a tab wider than the
    // page shows its start.
    if (x + width > value + page) value = x + width - page;  // the far end first
    if (x < value) value = x;                                // then the near end
    adjustment->set_value(std::clamp(value, adjustment->get_lower(), adjustment->get_upper() - page));
}

bool WorkbenchTabBarCore::onWheel(GdkEventScroll* event) {
    auto adjustment = impl_->row.get_hadjustment();
    const double range = adjustment->get_upper() - adjustment->get_page_size() - adjustment->get_lower();
    // When all tabs fit, the event is left unhandled so that others can use it.
    if (range <= 0) return false;
    const auto [dx, dy] = engine::ui::wheelDelta(*event, false);
    const double amount = (dx != 0 ? dx : dy) * kTabRowWheelStep;
    if (amount == 0) return false;
    // With an upper bound of 900 and a page of 400 the row ends at 500, so a step of 50 from 480
    // stops there.
    adjustment->set_value(std::clamp(adjustment->get_value() + amount, adjustment->get_lower(),
                                     adjustment->get_upper() - adjustment->get_page_size()));
    return true;
}

bool WorkbenchTabBarCore::acceptsDrag(const WorkbenchDragData& drag) {
    return settings_.acceptsDrag && settings_.acceptsDrag(drag);
}

void WorkbenchTabBarCore::dragMoved(const WorkbenchDragData&, double, double) {
    // Comes with every pointer movement over the bar, but only the first one needs a redraw.
    if (dragOverBar_) return;
    dragOverBar_ = true;
    queue_draw();
}

void WorkbenchTabBarCore::dragLeft() {
    if (!dragOverBar_) return;
    dragOverBar_ = false;
    queue_draw();
}

// Reached when the drop is not taken by a tab, for example on the free part of the row or on the
// dragged tab itself. The host gets no index, which tells it apart from a drop on a tab.
void WorkbenchTabBarCore::dragDropped(const WorkbenchDragData& drag, double, double) {
    dragLeft();
    auto onDrop = settings_.onDrop;
    if (onDrop) onDrop(drag, std::nullopt);
}

}  // namespace vondi
