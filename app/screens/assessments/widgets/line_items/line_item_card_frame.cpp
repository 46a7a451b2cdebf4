/*
 * Keeps one layout widget per kind, shows the one that suits the width on offer, and paints the
 * card surface behind it with an optional decoration strip at the leading edge. A layout is built
 * when measuring, mapping or allocation first asks for its kind, then stays hidden in built_ until
 * showKind picks it or a drop deletes it; active_ is -1 or the key of a built layout. The frame
 * has no window of its own, so presses arrive through an input-only tap window and controlAt
 * decides whether a control or the row gets them. Allocations and tapArea are in the parent
 * window's coordinates, strip rectangles in the frame's own.
 */
#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"

#include "app/screens/assessments/widgets/line_items/line_item_card_frame_control.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {

namespace {

// Leaves a closed path for the caller to fill or stroke.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 const vondi::CornerRadius& r) {
    // No corner may exceed half the shorter side, or neighbouring arcs would overlap: a 40 by 20
    // box with radius 16 gets 10. A negative size gives radius 0.
    const double limit = std::max(0.0, std::min(w, h) / 2);
    const double tl = std::min(r.topLeft, limit), tr = std::min(r.topRight, limit);
    const double br = std::min(r.bottomRight, limit), bl = std::min(r.bottomLeft, limit);
    // Without a new sub-path, Cairo would join the first arc to any current point with a straight
    // line.
    cr->begin_new_sub_path();
    cr->arc(x + tl, y + tl, tl, M_PI, 1.5 * M_PI);
    cr->arc(x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cr->arc(x + w - br, y + h - br, br, 0, M_PI / 2);
    cr->arc(x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cr->close_path();
}

// Cairo wants channels from 0 to 1, so a byte of 51 becomes 0.2.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    cr->set_source_rgba(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0,
                        vondi::alphaOf(color) / 255.0);
}

}  // namespace

// Without its own window the frame draws on its parent's, which is why the input windows below are
// placed by the allocation's x and y.
LineItemCardFrame::LineItemCardFrame(engine::Ref ref, const char* name) : View(std::move(ref)) {
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_name(name);
}

LineItemCardFrame::~LineItemCardFrame() {
    // The control slots are registered as weak pointers by address; they must be released before
    // the members holding them go.
    forgetControls();
    // Deleted directly, GTK's own teardown no longer reaches the layouts, nor
    // this class's unrealize: the tap window would outlive the frame.
    dropLayouts();
    dropTapWindow();
    dropStripWindow();
    decoration_.reset();
}

// Does nothing without a window, so unrealize and the destructor may both call it. GTK has to
// forget the window before GDK destroys it.
void LineItemCardFrame::dropStripWindow() {
    if (!stripWindow_) return;
    gtk_widget_unregister_window(GTK_WIDGET(gobj()), stripWindow_);
    gdk_window_destroy(stripWindow_);
    stripWindow_ = nullptr;
}

// Takes ownership. The strip's input window is created in on_realize, so the decoration has to be
// in place by then to receive one.
void LineItemCardFrame::setDecoration(std::unique_ptr<LineItemFrameDecoration> decoration) {
    const bool first = !decoration_;
    decoration_ = std::move(decoration);
    // Replacing one decoration by another connects no second handler: the first reads decoration_
    // afresh at each query.
    if (first && decoration_) {
        set_has_tooltip(true);
        signal_query_tooltip().connect([this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // A tooltip asked for by keyboard has no pointer position to look up.
            if (keyboard || !decoration_) return false;
            const auto text = decoration_->tooltipAt(x, y);
            if (!text) return false;
            tooltip->set_text(*text);
            return true;
        });
    }
    queue_resize();
}

// The result is relative to the allocation's corner. With a 24 wide strip in a 200 wide frame, x
// is 0 left to right and 176 right to left. Width and height are cut to what the frame has.
Gdk::Rectangle LineItemCardFrame::stripIn(const Gtk::Allocation& allocation) const {
    const int width = std::min(strip(), allocation.get_width());
    const int x = get_direction() == Gtk::TEXT_DIR_RTL ? allocation.get_width() - width : 0;
    return {x, 0, width, std::min(decoration_ ? decoration_->stripHeight() : 0, allocation.get_height())};
}

Gdk::Rectangle LineItemCardFrame::stripArea() const {
    if (!strip() || get_allocated_width() <= 0) return {0, 0, 0, 0};
    return stripIn(get_allocation());
}

// The allocation less the strip. For x 10, width 200 and a strip of 24 this gives x 34, width 176
// left to right; right to left x stays 10, as the strip is taken from the far end.
Gtk::Allocation LineItemCardFrame::contentArea() const {
    Gtk::Allocation own = get_allocation();
    if (!strip()) return own;
    const Gdk::Rectangle place = stripIn(own);
    if (place.get_x() == 0) own.set_x(own.get_x() + place.get_width());
    own.set_width(own.get_width() - place.get_width());
    return own;
}

void LineItemCardFrame::dropTapWindow() {
    if (!tapWindow_) return;
    gtk_widget_unregister_window(GTK_WIDGET(gobj()), tapWindow_);
    gdk_window_destroy(tapWindow_);
    tapWindow_ = nullptr;
}

Gtk::Widget* LineItemCardFrame::activeLayout() const {
    auto it = built_.find(active_);
    return it == built_.end() ? nullptr : it->second;
}

void LineItemCardFrame::setSurface(const vondi::BoxDecoration& surface, int indent, int paddingX, int paddingY) {
    const bool resize = indent != indent_ || paddingX != paddingX_ || paddingY != paddingY_;
    surface_ = surface;
    indent_ = indent;
    paddingX_ = paddingX;
    paddingY_ = paddingY;
    // Hidden layouts are padded too, so a later switch of kind does not bring back old margins.
    for (auto& [kind, layout] : built_) pad(*layout);
    // The allocation this asks for also moves the tap window to the new indent.
    if (resize) queue_resize();
    queue_draw();
}

// The padding is set as margins of the layout, and GTK counts those in the layout's preferred
// sizes. Callers that measure a layout must not add it again.
void LineItemCardFrame::pad(Gtk::Widget& layout) const {
    layout.set_margin_start(paddingX_);
    layout.set_margin_end(paddingX_);
    layout.set_margin_top(paddingY_);
    layout.set_margin_bottom(paddingY_);
}

void LineItemCardFrame::dropLayouts() {
    forgetControls();
    // Deleted from code, the layouts are still here and the window may focus one of them.
    if (!built_.empty()) dropFocus();
    std::vector<Gtk::Widget*> layouts;
    for (auto& [kind, layout] : built_) layouts.push_back(layout);
    // The map is emptied and active_ reset before the first delete, so whatever runs during the
    // deletes and looks in built_ finds no dying layout.
    built_.clear();
    active_ = -1;
    for (Gtk::Widget* layout : layouts) delete layout;
}

void LineItemCardFrame::rename(const std::string& name) {
    set_name(name);
    for (auto& [kind, layout] : built_) engine::ui::setTestKey(*layout, name + "_tap");
}

// Keeps the layout of this kind, if built, and deletes the others. With kinds 0 and 1 built and 1
// active, keeping 0 leaves active_ at -1 until the next measuring, mapping or allocation shows a
// kind.
void LineItemCardFrame::dropOtherLayouts(int kind) {
    std::vector<Gtk::Widget*> layouts;
    for (auto it = built_.begin(); it != built_.end();) {
        if (it->first == kind) {
            ++it;
            continue;
        }
        layouts.push_back(it->second);
        it = built_.erase(it);
    }
    // With nothing to drop, the focus and the lit or pressed control are left alone.
    if (layouts.empty()) return;
    forgetControls();
    dropFocus();
    if (active_ != kind) active_ = -1;
    for (Gtk::Widget* layout : layouts) delete layout;
}

// For a layout kept and changed in place: hover, press and focus may belong to pieces that no
// longer mean the same, so they are cleared before the new measuring.
void LineItemCardFrame::layoutTookInputs() {
    forgetControls();
    dropFocus();
    relayout();
}

void LineItemCardFrame::relayout() {
    engine::ui::queueResizeAfterChildChange(*this);
    queue_draw();
}

// Builds a kind once and returns the cached widget afterwards. Measuring calls this too, so a
// layout can exist here without being the one shown.
Gtk::Widget& LineItemCardFrame::ensure(int kind) {
    auto it = built_.find(kind);
    if (it != built_.end()) return *it->second;
    Gtk::Widget* layout = buildKind(kind);
    pad(*layout);
    // The row's tap target is the frame's own window; the name finds the region in tests.
    engine::ui::setTestKey(*layout, get_name() + "_tap");
    layout->show();
    // Hidden before it gets its parent: GTK would otherwise map a visible child as soon as it
    // joined a mapped frame.
    layout->set_child_visible(false);
    layout->set_parent(*this);
    return *built_.emplace(kind, layout).first->second;
}

// Hover and press are dropped first, while the controls of the outgoing layout are still the ones
// on screen. kindShown runs last, when active_ and the visibility already agree.
void LineItemCardFrame::showKind(int kind) {
    forgetControls();
    Gtk::Widget& shown = ensure(kind);
    active_ = kind;
    for (auto& [k, layout] : built_) layout->set_child_visible(k == kind);
    kindShown(kind, shown);
}

// The row without strip and indent: content at x 34, width 176 with an indent of 16 gives x 50,
// width 160. Neither side falls below 1, since a GDK window cannot be empty.
Gtk::Allocation LineItemCardFrame::tapArea() const {
    const Gtk::Allocation own = contentArea();
    return Gtk::Allocation(own.get_x() + indent_, own.get_y(), std::max(1, own.get_width() - indent_),
                           std::max(1, own.get_height()));
}

void LineItemCardFrame::on_realize() {
    View::on_realize();
    // As an event box without a visible window: input only, under the windows of the controls.
    const Gtk::Allocation area = tapArea();
    tapWindow_ = engine::ui::inputOnlyWindow(*this, area.get_x(), area.get_y(), area.get_width(), area.get_height(),
                                             GDK_EXPOSURE_MASK);
    if (!decoration_) return;
    // The strip's own input window: its presses never reach the tap target.
    const Gtk::Allocation own = get_allocation();
    const Gdk::Rectangle place = stripIn(own);
    stripWindow_ = engine::ui::inputOnlyWindow(*this, own.get_x() + place.get_x(), own.get_y() + place.get_y(),
                                               place.get_width(), place.get_height());
    decoration_->stripWindowMade(stripWindow_);
}

// The input windows go while the widget is still realized, before the base class lets go of its
// own window.
void LineItemCardFrame::on_unrealize() {
    dropTapWindow();
    dropStripWindow();
    View::on_unrealize();
}

void LineItemCardFrame::on_map() {
    // Shown before the children map, so their windows stay above it.
    if (tapWindow_) gdk_window_show(tapWindow_);
    if (stripWindow_) gdk_window_show(stripWindow_);
    // Built before the frame, the layout gets its styles with the rest of the row and is
    // measured once after them; the width it is built for is its nearest allocated ancestor's.
    if (active_ < 0) {
        int width = -1;
        // GTK reports a width of 1 for a widget not yet allocated, so the climb passes such
        // ancestors. If none has a real width, kindBeforeWidth decides, and a negative answer
        // postpones the choice to measuring or allocation.
        for (Gtk::Widget* up = get_parent(); up && width <= 1; up = up->get_parent()) width = up->get_allocated_width();
        const int kind = width > 1 ? kindForWidth(width) : kindBeforeWidth();
        if (kind >= 0) showKind(kind);
    }
    View::on_map();
}

namespace {

// GObject sets the slot to null when the widget goes away, so a control deleted while hovered or
// pressed leaves no dangling pointer. The old registration is removed first, otherwise the end of
// the former widget would clear a slot that already holds another.
void holdWeakly(GtkWidget*& slot, GtkWidget* widget) {
    if (slot == widget) return;
    if (slot) g_object_remove_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
    slot = widget;
    if (slot) g_object_add_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
}

// The control of a widget still wrapped: none once its C++ side is gone.
LineItemFrameControl* controlOf(GtkWidget* widget) {
    if (!widget) return nullptr;
    // Looks up the existing wrapper without creating one; a widget that is no LineItemFrameControl
    // also gives null.
    return dynamic_cast<LineItemFrameControl*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
}

// A control that answers no is light-only: it lights under the pointer, but its press belongs to
// the row.
bool takesPresses(GtkWidget* widget) {
    const LineItemFrameControl* control = controlOf(widget);
    return control && control->frameTakesPresses();
}

}  // namespace

// Finds the mapped control under a point of the tap window, or null. It walks the active layout
// depth first, later children before earlier ones.
GtkWidget* LineItemCardFrame::controlAt(double x, double y) const {
    Gtk::Widget* layout = activeLayout();
    if (!layout || !get_mapped()) return nullptr;
    // A point of the tap window in the frame's own coordinates.
    const int frameX = static_cast<int>(std::floor(x)) + tapArea().get_x() - get_allocation().get_x();
    const int frameY = static_cast<int>(std::floor(y));
    std::vector<Gtk::Widget*> pending{layout};
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (!widget->get_mapped()) continue;
        if (dynamic_cast<LineItemFrameControl*>(widget)) {
            int cx = 0, cy = 0;
            if (const_cast<LineItemCardFrame*>(this)->translate_coordinates(*widget, frameX, frameY, cx, cy) &&
                cx >= 0 && cy >= 0 && cx < widget->get_allocated_width() && cy < widget->get_allocated_height()) {
                return widget->gobj();
            }
            // A control is a leaf of the search: when the point misses it, its children are not
            // looked at.
            continue;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
        }
    }
    return nullptr;
}

// The old control goes dark before the new one lights, so two are not lit at once. An unchanged
// control gets no call.
void LineItemCardFrame::setHovered(GtkWidget* control) {
    if (control == hovered_) return;
    if (auto* before = controlOf(hovered_)) before->framePointerOver(false);
    holdWeakly(hovered_, control);
    if (auto* now = controlOf(hovered_)) now->framePointerOver(true);
}

void LineItemCardFrame::setPressed(GtkWidget* control) {
    if (control == pressedControl_) return;
    if (auto* before = controlOf(pressedControl_)) before->framePressed(false);
    holdWeakly(pressedControl_, control);
    if (auto* now = controlOf(pressedControl_)) now->framePressed(true);
}

// Leaves pressedHere_ and pointer_ as they are: a press on the row outlives a layout change, and
// on_size_allocate can light the control that ends up under a resting pointer.
void LineItemCardFrame::forgetControls() {
    setPressed(nullptr);
    holdWeakly(pressedThrough_, nullptr);
    setHovered(nullptr);
}

bool LineItemCardFrame::on_button_press_event(GdkEventButton* event) {
    // GTK emits the specific signal after on_event has declined an event, so strip events the
    // decoration did not want arrive here as well and must not act on the row.
    if (event->window == stripWindow_) return false;
    // GDK also sends the ordinary presses of a double click, so skipping its extra event loses
    // nothing.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    // A press on a windowless control is the control's, not the row's.
    GtkWidget* control = controlAt(event->x, event->y);
    if (control && takesPresses(control)) {
        // An insensitive control still swallows the press; the row under it is not tapped.
        if (gtk_widget_is_sensitive(control)) setPressed(control);
        pressedHere_ = false;
        return true;
    }
    // A light-only control under the press stays lit, as under its own window.
    holdWeakly(pressedThrough_, control);
    setHovered(control);
    pressedHere_ = true;
    return true;
}

bool LineItemCardFrame::on_button_release_event(GdkEventButton* event) {
    if (event->window == stripWindow_) return false;
    if (event->button != 1) return false;
    if (pressedControl_) {
        // Copied because setPressed clears the slot. The control is tapped if the release is still
        // over it; sliding off first cancels the tap.
        GtkWidget* control = pressedControl_;
        setPressed(nullptr);
        // The action may rebuild or remove this row: nothing of it is touched afterwards.
        if (controlAt(event->x, event->y) == control) {
            if (auto* tapped = controlOf(control)) tapped->frameTapped();
        }
        return true;
    }
    holdWeakly(pressedThrough_, nullptr);
    // The flag is cleared before the tap runs. A release without a press on this row goes on to
    // the parents.
    if (!std::exchange(pressedHere_, false)) return false;
    // The pointer is held from the press: a release off the row is a press taken back.
    if (!releasedOverActiveRow(*event)) return true;
    // The action may rebuild or remove this row: nothing of it is touched afterwards.
    if (auto onTap = onTap_) onTap();
    return true;
}

bool LineItemCardFrame::on_motion_notify_event(GdkEventMotion* event) {
    if (event->window == stripWindow_) return false;
    pointer_.emplace(event->x, event->y);
    GtkWidget* over = controlAt(event->x, event->y);
    // While held, only the pressed control lights, as a held button does.
    if (pressedControl_ && over != pressedControl_) over = nullptr;
    // With the row held, the control the press went through may stay lit; if there was none, no
    // control lights until the release.
    if (pressedHere_ && over != pressedThrough_) over = nullptr;
    setHovered(over);
    // Sliding off the held control shows it released and sliding back shows it pressed again,
    // while pressedControl_ keeps the press throughout.
    if (auto* pressed = controlOf(pressedControl_)) pressed->framePressed(over == pressedControl_);
    return false;
}

bool LineItemCardFrame::on_enter_notify_event(GdkEventCrossing* event) {
    if (event->window == stripWindow_) return false;
    // Entering straight onto a control lights it before any motion.
    pointer_.emplace(event->x, event->y);
    if (!pressedControl_ && !pressedHere_) setHovered(controlAt(event->x, event->y));
    return false;
}

bool LineItemCardFrame::on_leave_notify_event(GdkEventCrossing* event) {
    if (event->window == stripWindow_) return false;
    // Into a control's own window or out of the row: nothing windowless is under the pointer.
    if (event->mode == GDK_CROSSING_NORMAL || event->mode == GDK_CROSSING_UNGRAB) {
        pointer_.reset();
        setHovered(nullptr);
    }
    return false;
}

bool LineItemCardFrame::on_event(GdkEvent* event) {
    if (stripWindow_ && event->any.window == stripWindow_) {
        // The strip's events are the decoration's, in the frame's coordinates; the rest go up to the parents.
        const Gdk::Rectangle place = stripArea();
        // An event that carries no coordinates counts as being at the strip's corner.
        double x = 0, y = 0;
        gdk_event_get_coords(event, &x, &y);
        return decoration_ && decoration_->stripEvent(event, x + place.get_x(), y + place.get_y());
    }
    // The held press was taken away (a popup took the pointer): nothing stays pressed.
    if (event->type == GDK_GRAB_BROKEN) {
        pressedHere_ = false;
        holdWeakly(pressedThrough_, nullptr);
        setPressed(nullptr);
    }
    return View::on_event(event);
}

// Works from screen coordinates, so it does not depend on which window reported the release. With
// x_root 560, a window origin of 500 and the area at 50, x is 10. Without an active layout, as
// when it was dropped during the press, the answer is no.
bool LineItemCardFrame::releasedOverActiveRow(const GdkEventButton& event) const {
    if (built_.find(active_) == built_.end()) return false;
    const Glib::RefPtr<const Gdk::Window> window = get_window();
    if (!window) return false;
    int originX = 0, originY = 0;
    window->get_origin(originX, originY);
    const Gtk::Allocation area = tapArea();
    const double x = event.x_root - originX - area.get_x();
    const double y = event.y_root - originY - area.get_y();
    return x >= 0 && y >= 0 && x < area.get_width() && y < area.get_height();
}

Gtk::SizeRequestMode LineItemCardFrame::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LineItemCardFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Rows fill the width they are offered; the layouts ellipsize what does not fit.
    minimum = strip() + indent_ + 2 * paddingX_ + 24;
    natural = minimum;
    if (Gtk::Widget* layout = activeLayout()) {
        int childMinimum = 0, childNatural = 0;
        layout->get_preferred_width(childMinimum, childNatural);
        // The layout's natural width already holds the padding as margins, so strip and indent are
        // all that is added.
        natural = std::max(natural, strip() + indent_ + childNatural);
    }
}

// The given width covers the strip too, so it comes off before the layout is chosen and measured.
// The strip's height is a lower bound for the row.
void LineItemCardFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    heightForContentWidth(std::max(0, width - strip()), minimum, natural);
    if (!decoration_) return;
    minimum = std::max(minimum, decoration_->stripHeight());
    natural = std::max(natural, decoration_->stripHeight());
}

// Measures the kind that fits this width, building it if needed. It becomes the shown one if none
// is yet; otherwise the switch waits for on_size_allocate, so trial widths do not make the card
// flip.
void LineItemCardFrame::heightForContentWidth(int width, int& minimum, int& natural) const {
    auto* self = const_cast<LineItemCardFrame*>(this);
    lastWidth_ = width;
    const int kind = kindForWidth(width);
    Gtk::Widget& layout = self->ensure(kind);
    if (active_ < 0) self->showKind(kind);
    layout.get_preferred_height_for_width(std::max(1, width - indent_), minimum, natural);
}

void LineItemCardFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
    if (decoration_) {
        // As a box holding the strip beside the frame: the taller of the two.
        const int stripHeight = decoration_->stripHeight();
        heightWithoutStrip(minimum, natural);
        minimum = std::max(minimum, stripHeight);
        natural = std::max(natural, stripHeight);
        return;
    }
    heightWithoutStrip(minimum, natural);
}

// Height without a given width, from the best width available: the allocated or last measured one,
// else the natural width of the active or expected kind, else the frame's own natural width less
// the strip.
void LineItemCardFrame::heightWithoutStrip(int& minimum, int& natural) const {
    const int known = get_allocated_width() > 1 ? contentArea().get_width() : lastWidth_;
    if (known > 0) {
        heightForContentWidth(known, minimum, natural);
        return;
    }
    const int guess = active_ >= 0 ? active_ : kindBeforeWidth();
    if (guess >= 0) {
        auto* self = const_cast<LineItemCardFrame*>(this);
        Gtk::Widget& layout = self->ensure(guess);
        if (active_ < 0) self->showKind(guess);
        int childMinimum = 0, childNatural = 0;
        layout.get_preferred_width(childMinimum, childNatural);
        layout.get_preferred_height_for_width(std::max(1, childNatural), minimum, natural);
        return;
    }
    int widthMinimum = 0, widthNatural = 0;
    get_preferred_width_vfunc(widthMinimum, widthNatural);
    heightForContentWidth(std::max(0, widthNatural - strip()), minimum, natural);
}

void LineItemCardFrame::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LineItemCardFrame::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    lastWidth_ = contentArea().get_width();
    const int kind = kindForWidth(lastWidth_);
    // This is where a new width changes the layout on screen. Afterwards active_ has an entry in
    // built_, which the lookup below relies on.
    if (kind != active_) showKind(kind);
    Gtk::Widget& layout = *built_.at(active_);
    Gtk::Allocation inner = tapArea();
    inner.set_height(allocation.get_height());
    // The input windows do not follow the allocation by themselves; left behind, they would take
    // presses at the old place.
    if (tapWindow_) gdk_window_move_resize(tapWindow_, inner.get_x(), inner.get_y(), inner.get_width(), inner.get_height());
    if (stripWindow_) {
        const Gdk::Rectangle place = stripIn(allocation);
        gdk_window_move_resize(stripWindow_, allocation.get_x() + place.get_x(), allocation.get_y() + place.get_y(),
                               std::max(1, place.get_width()), std::max(1, place.get_height()));
    }
    int minimum = 0, natural = 0;
    // The result is not used: GTK expects a widget to be measured before it is allocated, and a
    // layout just built for this width may not have been.
    layout.get_preferred_height_for_width(inner.get_width(), minimum, natural);
    layout.size_allocate(inner);
    // A check built again under a resting pointer lights as a new check button's window would.
    if (pointer_ && !hovered_ && !pressedControl_ && !pressedHere_) setHovered(controlAt(pointer_->first, pointer_->second));
}

// Paints from back to front: under-decoration, fill, border, layout, over-decoration.
bool LineItemCardFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (decoration_) decoration_->paintUnder(cr, get_allocated_width(), get_allocated_height());
    const Gtk::Allocation content = contentArea();
    // The Cairo context starts at the frame's corner, so the allocation's x is taken off: content
    // at 34, frame at 10 and indent 16 give 40.
    const double x = content.get_x() - get_allocation().get_x() + indent_;
    const double w = content.get_width() - indent_;
    const double h = get_allocated_height();
    if (w > 0 && h > 0) {
        const vondi::CornerRadius radius = surface_.borderRadius.value_or(vondi::CornerRadius{});
        if (surface_.color) {
            roundedRect(cr, x, 0, w, h, radius);
            setSource(cr, *surface_.color);
            cr->fill();
        }
        if (surface_.border && surface_.border->width > 0) {
            // Inside the box, so the whole stroke shows.
            const double half = surface_.border->width / 2;
            vondi::CornerRadius inset = radius;
            for (double* r : {&inset.topLeft, &inset.topRight, &inset.bottomRight, &inset.bottomLeft}) {
                *r = std::max(0.0, *r - half);
            }
            roundedRect(cr, x + half, half, w - 2 * half, h - 2 * half, inset);
            setSource(cr, surface_.border->color);
            cr->set_line_width(surface_.border->width);
            cr->stroke();
        }
    }
    if (auto it = built_.find(active_); it != built_.end()) propagate_draw(*it->second, cr);
    if (decoration_) decoration_->paintOver(cr, get_allocated_width(), get_allocated_height());
    return true;
}

void LineItemCardFrame::dropFocus() {
    // GTK would leave the window pointing at a focused control of rows that go.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        Gtk::Widget* focus = window->get_focus();
        // Focus elsewhere in the window is left alone.
        if (focus && focus->is_ancestor(*this)) window->unset_focus();
    }
}

// Also forgets the pointer position, so a later allocation does not light a control from where the
// pointer used to be.
void LineItemCardFrame::on_unmap() {
    forgetControls();
    pointer_.reset();
    dropFocus();
    if (tapWindow_) gdk_window_hide(tapWindow_);
    if (stripWindow_) gdk_window_hide(stripWindow_);
    View::on_unmap();
}

// Children come from buildKind alone; a widget added from outside gets a warning and no parent.
void LineItemCardFrame::on_add(Gtk::Widget*) {
    g_warning("LineItemCardFrame builds its own children");
}

// Detaches a layout without deleting it. The entry leaves built_ before unparenting, and active_
// is reset if it was the shown one.
void LineItemCardFrame::on_remove(Gtk::Widget* child) {
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->second != child) continue;
        if (it->first == active_) active_ = -1;
        built_.erase(it);
        // The frame may have hidden it with this flag, which would otherwise keep it invisible
        // under its next parent.
        child->set_child_visible(true);
        child->unparent();
        if (!in_destruction()) queue_resize();
        return;
    }
}

void LineItemCardFrame::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // Walks a copy, since a callback may remove or destroy a child and so change built_. Hidden
    // layouts are included, so GTK reaches them as well.
    std::vector<Gtk::Widget*> layouts;
    for (auto& [kind, layout] : built_) layouts.push_back(layout);
    for (Gtk::Widget* layout : layouts) callback(GTK_WIDGET(layout->gobj()), data);
}

// Tells GTK that no type of child can be added.
GType LineItemCardFrame::child_type_vfunc() const { return G_TYPE_NONE; }

}  // namespace quillory
