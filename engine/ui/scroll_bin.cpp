/*
 * A GTK container that scrolls its one child by moving a GDK window, so a scrolled window can take
 * it directly. The bin owns two nested windows, and a scroll step only moves the inner one, with
 * no new layout. Size allocation turns the child's size into the range of two adjustments, then
 * places the inner window and the child from them; a later value change goes from the adjustment's
 * signal straight to the window move. The inner window exists only between realize and unrealize,
 * so code that can run outside that span tests it for null first.
 */
#include "engine/ui/scroll_bin.h"

#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace {

// Instance data of the widget. GObject casts between the instance and its base types by address,
// so the GtkBin has to stay the first member.
struct EngineScrollBin {
    GtkBin parent;
    // The bin's own window (the view) clips; the canvas inside it holds the child and moves.
    GdkWindow* canvas;
    // Both arrays are indexed by axis(): 0 is horizontal, 1 vertical. The bin holds one reference
    // on each adjustment, and from instance init until dispose neither entry is null.
    GtkAdjustment* adjustments[2];
    GtkScrollablePolicy policies[2];
    // The canvas the child was last given.
    GtkAllocation placed;
};

struct EngineScrollBinClass {
    GtkBinClass parent_class;
};

// Numbering starts at 1 because GObject reserves property id 0.
enum { kPropHAdjustment = 1, kPropVAdjustment, kPropHPolicy, kPropVPolicy };

GType engine_scroll_bin_get_type();

// The interface needs no init function here: its four properties are overridden in class init, and
// they are what a scrolled window uses to hand over its adjustments.
G_DEFINE_TYPE_WITH_CODE(EngineScrollBin, engine_scroll_bin, GTK_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_SCROLLABLE, nullptr))

EngineScrollBin* asBin(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, engine_scroll_bin_get_type(), EngineScrollBin);
}

// Several places index with a literal 0 or 1 instead of calling this, so the mapping can't change
// here alone.
int axis(GtkOrientation orientation) { return orientation == GTK_ORIENTATION_HORIZONTAL ? 0 : 1; }

// A hidden child counts as no child: it asks for no size, gets no allocation and leaves the range
// equal to the view. The test reads the child's own visible flag, not whether its ancestors are
// shown.
GtkWidget* shownChild(GtkWidget* widget) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    return child && gtk_widget_get_visible(child) ? child : nullptr;
}

// Scrolls by placing the canvas at the negated values. The cast drops the fraction, so a value of
// 37.8 puts the canvas at -37; sizeAllocate and realize round the same way, which keeps all three
// in agreement. A change within one pixel ends without a window move.
void moveCanvas(EngineScrollBin* bin) {
    if (!bin->canvas || !gtk_widget_get_realized(GTK_WIDGET(bin))) return;
    const int x = -static_cast<int>(gtk_adjustment_get_value(bin->adjustments[0]));
    const int y = -static_cast<int>(gtk_adjustment_get_value(bin->adjustments[1]));
    int oldX = 0, oldY = 0;
    gdk_window_get_position(bin->canvas, &oldX, &oldY);
    if (x != oldX || y != oldY) gdk_window_move(bin->canvas, x, y);
}

void onValueChanged(GtkAdjustment*, gpointer data) {
    if (shownChild(GTK_WIDGET(data))) moveCanvas(asBin(data));
}

// Swaps in an adjustment for one axis. Null gets a fresh, empty adjustment, so the other methods
// can read the slot without a test. The range isn't computed here: the queued resize leads to
// sizeAllocate, which configures the new adjustment.
void setAdjustment(EngineScrollBin* bin, GtkOrientation orientation, GtkAdjustment* adjustment) {
    GtkAdjustment*& slot = bin->adjustments[axis(orientation)];
    // Setting the current adjustment again must stop here, or it would cost a needless resize and
    // notification.
    if (adjustment && adjustment == slot) return;
    if (!adjustment) adjustment = gtk_adjustment_new(0, 0, 0, 0, 0, 0);
    if (slot) {
        // The handler carries the bin as its data, so it has to go before the reference does: the
        // adjustment may live on with other owners and would keep calling this bin.
        g_signal_handlers_disconnect_by_data(slot, bin);
        g_object_unref(slot);
    }
    // Takes over the floating reference of an adjustment created above, or adds one to an
    // adjustment that already has an owner; either way the slot owns exactly one.
    slot = GTK_ADJUSTMENT(g_object_ref_sink(adjustment));
    g_signal_connect(slot, "value-changed", G_CALLBACK(onValueChanged), bin);
    gtk_widget_queue_resize(GTK_WIDGET(bin));
    g_object_notify(G_OBJECT(bin), orientation == GTK_ORIENTATION_HORIZONTAL ? "hadjustment" : "vadjustment");
}

// The adjustment's range and page for the view's size, as a viewport sets them: the canvas is the
// child's size for the view's other side (its minimum or natural, by the scroll policy), at least
// the view's.
void configure(EngineScrollBin* bin, GtkOrientation orientation, const GtkAllocation& view) {
    const GtkOrientation other =
        orientation == GTK_ORIENTATION_HORIZONTAL ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
    const int viewSize = orientation == GTK_ORIENTATION_HORIZONTAL ? view.width : view.height;
    const int otherViewSize = orientation == GTK_ORIENTATION_HORIZONTAL ? view.height : view.width;
    GtkAdjustment* adjustment = bin->adjustments[axis(orientation)];
    double upper = viewSize;
    if (GtkWidget* child = shownChild(GTK_WIDGET(bin))) {
        const auto sizeOf = [&](GtkOrientation side, int forSize, int* minimum, int* natural) {
            if (side == GTK_ORIENTATION_HORIZONTAL) {
                if (forSize < 0) gtk_widget_get_preferred_width(child, minimum, natural);
                else gtk_widget_get_preferred_width_for_height(child, forSize, minimum, natural);
            } else {
                if (forSize < 0) gtk_widget_get_preferred_height(child, minimum, natural);
                else gtk_widget_get_preferred_height_for_width(child, forSize, minimum, natural);
            }
        };
        int otherMinimum = 0, otherNatural = 0;
        sizeOf(other, -1, &otherMinimum, &otherNatural);
        // The child's size on the other side can exceed the view, and it is then measured for that
        // larger size. In a 300 by 200 view, a child at least 400 wide is asked for its height at
        // width 400, not 300; if that is 900, the vertical range is 0 to 900.
        const int scrollSize = bin->policies[axis(other)] == GTK_SCROLL_MINIMUM ? otherMinimum : otherNatural;
        int minimum = 0, natural = 0;
        sizeOf(orientation, std::max(otherViewSize, scrollSize), &minimum, &natural);
        upper = std::max(bin->policies[axis(orientation)] == GTK_SCROLL_MINIMUM ? minimum : natural, viewSize);
    }
    double value = gtk_adjustment_get_value(adjustment);
    // Right to left, the view keeps its distance from the right end.
    if (orientation == GTK_ORIENTATION_HORIZONTAL && gtk_widget_get_direction(GTK_WIDGET(bin)) == GTK_TEXT_DIR_RTL) {
        // Must be read before the adjustment is reconfigured, while it still holds the old range.
        // With upper 1000, value 600 and page 300, the distance is 100; if upper grows to 1200
        // with the same view, the value becomes 1200 - 100 - 300 = 800. An empty adjustment gives
        // distance 0, so a right-to-left view starts at its right end.
        const double fromEnd =
            gtk_adjustment_get_upper(adjustment) - value - gtk_adjustment_get_page_size(adjustment);
        value = upper - fromEnd - viewSize;
    }
    // A step is a tenth of the view and a page nine tenths, so a 200 pixel view steps by 20 and
    // pages by 180, keeping 20 pixels in sight. GTK clamps the value to the new range, so a view
    // scrolled to the end of a child that shrinks is pulled back.
    gtk_adjustment_configure(adjustment, value, 0, upper, viewSize * 0.1, viewSize * 0.9, viewSize);
}

void sizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    EngineScrollBin* bin = asBin(widget);
    gtk_widget_set_allocation(widget, allocation);
    // Holds back property notifications until both axes are settled, since each pass may configure
    // the adjustments again. Every way out of the loop has to reach the matching thaws below.
    g_object_freeze_notify(G_OBJECT(bin->adjustments[0]));
    g_object_freeze_notify(G_OBJECT(bin->adjustments[1]));
    if (gtk_widget_get_realized(widget)) {
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    }
    // A child whose size changes while it is placed (a width that changes its layout) is placed
    // again at its new size: asked for within this allocation, it would wait for a later one.
    for (int pass = 0; pass < 2; ++pass) {
        configure(bin, GTK_ORIENTATION_HORIZONTAL, *allocation);
        configure(bin, GTK_ORIENTATION_VERTICAL, *allocation);
        GtkAllocation canvas{0, 0, static_cast<int>(gtk_adjustment_get_upper(bin->adjustments[0])),
                             static_cast<int>(gtk_adjustment_get_upper(bin->adjustments[1]))};
        // The first pass always places the child; the second does so only if measuring again gives
        // another canvas. A child first measured at 400 by 900 that reports 950 high once placed
        // gets a second allocation of 400 by 950. Two passes are the limit, so a child that keeps
        // changing can't loop here.
        if (pass > 0 && canvas.width == bin->placed.width && canvas.height == bin->placed.height) break;
        if (gtk_widget_get_realized(widget)) {
            gdk_window_move_resize(bin->canvas, -static_cast<int>(gtk_adjustment_get_value(bin->adjustments[0])),
                                   -static_cast<int>(gtk_adjustment_get_value(bin->adjustments[1])), canvas.width,
                                   canvas.height);
        }
        bin->placed = canvas;
        GtkWidget* child = shownChild(widget);
        // The canvas has been resized to the view by now, so without a shown child nothing is left
        // to do.
        if (!child) break;
        gtk_widget_size_allocate(child, &canvas);
    }
    g_object_thaw_notify(G_OBJECT(bin->adjustments[0]));
    g_object_thaw_notify(G_OBJECT(bin->adjustments[1]));
}

// Creates the view window and, inside it, the canvas. Both are registered with the widget so that
// GTK delivers their events to it.
void realize(GtkWidget* widget) {
    EngineScrollBin* bin = asBin(widget);
    gtk_widget_set_realized(widget, TRUE);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindowAttr attributes{};
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    // As a viewport's: the wheel and touch reach the scrolled window through both windows.
    attributes.event_mask =
        gtk_widget_get_events(widget) | GDK_SCROLL_MASK | GDK_TOUCH_MASK | GDK_SMOOTH_SCROLL_MASK;
    const int mask = GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL;
    GdkWindow* view = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes, mask);
    gtk_widget_set_window(widget, view);
    gtk_widget_register_window(widget, view);
    // The same attributes serve for the canvas, with only the geometry replaced. Its position is
    // relative to the view, hence the negated scroll values.
    attributes.x = -static_cast<int>(gtk_adjustment_get_value(bin->adjustments[0]));
    attributes.y = -static_cast<int>(gtk_adjustment_get_value(bin->adjustments[1]));
    // Before the first allocation the range may still be empty, so the canvas is made at least as
    // large as the view.
    attributes.width = std::max(static_cast<int>(gtk_adjustment_get_upper(bin->adjustments[0])), allocation.width);
    attributes.height = std::max(static_cast<int>(gtk_adjustment_get_upper(bin->adjustments[1])), allocation.height);
    bin->canvas = gdk_window_new(view, &attributes, mask);
    gtk_widget_register_window(widget, bin->canvas);
    // Taken from the bin directly, not through shownChild: a child hidden now may be shown later
    // and needs the canvas as its parent window then too.
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) gtk_widget_set_parent_window(child, bin->canvas);
    gdk_window_show(bin->canvas);
}

// Only the canvas is torn down here; the view is the widget's own window and goes with the parent
// class's unrealize. The null pointer makes moveCanvas and add leave the canvas alone until the
// next realize.
void unrealize(GtkWidget* widget) {
    EngineScrollBin* bin = asBin(widget);
    gtk_widget_unregister_window(widget, bin->canvas);
    gdk_window_destroy(bin->canvas);
    bin->canvas = nullptr;
    GTK_WIDGET_CLASS(engine_scroll_bin_parent_class)->unrealize(widget);
}

// Can be called for one window at a time, so each part checks which window is being drawn:
// background and frame belong to the fixed view, the child to the moving canvas.
gboolean draw(GtkWidget* widget, cairo_t* cr) {
    EngineScrollBin* bin = asBin(widget);
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget))) {
        gtk_render_background(style, cr, 0, 0, width, height);
        gtk_render_frame(style, cr, 0, 0, width, height);
    }
    // The child straight into the frame: no off-screen copy in between.
    if (bin->canvas && gtk_cairo_should_draw_window(cr, bin->canvas))
        GTK_WIDGET_CLASS(engine_scroll_bin_parent_class)->draw(widget, cr);
    // Lets other draw handlers run as well.
    return FALSE;
}

void add(GtkContainer* container, GtkWidget* child) {
    EngineScrollBin* bin = asBin(container);
    // Has to come before the parent class's add, since parenting to a realized bin can realize the
    // child at once, in whichever parent window it has then. A child added before the bin is
    // realized gets its parent window in realize.
    if (bin->canvas) gtk_widget_set_parent_window(child, bin->canvas);
    GTK_CONTAINER_CLASS(engine_scroll_bin_parent_class)->add(container, child);
}

// The bin asks for just what its child wants, adding nothing for a border or padding; configure
// likewise gives the child the whole canvas.
template <bool Horizontal>
void preferredSize(GtkWidget* widget, int* minimum, int* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = shownChild(widget);
    if (!child) return;
    if constexpr (Horizontal) gtk_widget_get_preferred_width(child, minimum, natural);
    else gtk_widget_get_preferred_height(child, minimum, natural);
}

template <bool Horizontal>
void preferredSizeFor(GtkWidget* widget, int forSize, int* minimum, int* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = shownChild(widget);
    if (!child) return;
    if constexpr (Horizontal) gtk_widget_get_preferred_width_for_height(child, forSize, minimum, natural);
    else gtk_widget_get_preferred_height_for_width(child, forSize, minimum, natural);
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {
    EngineScrollBin* bin = asBin(object);
    switch (id) {
    case kPropHAdjustment:
        // Notification happens inside setAdjustment, whereas the policy cases below notify for
        // themselves.
        setAdjustment(bin, GTK_ORIENTATION_HORIZONTAL, GTK_ADJUSTMENT(g_value_get_object(value)));
        break;
    case kPropVAdjustment:
        setAdjustment(bin, GTK_ORIENTATION_VERTICAL, GTK_ADJUSTMENT(g_value_get_object(value)));
        break;
    case kPropHPolicy:
    case kPropVPolicy: {
        const auto policy = static_cast<GtkScrollablePolicy>(g_value_get_enum(value));
        GtkScrollablePolicy& slot = bin->policies[id == kPropHPolicy ? 0 : 1];
        if (slot == policy) break;
        slot = policy;
        // The policy decides between the child's minimum and natural size in configure, which runs
        // again only with a new allocation.
        gtk_widget_queue_resize(GTK_WIDGET(bin));
        g_object_notify_by_pspec(object, param);
        break;
    }
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* param) {
    EngineScrollBin* bin = asBin(object);
    switch (id) {
    case kPropHAdjustment: g_value_set_object(value, bin->adjustments[0]); break;
    case kPropVAdjustment: g_value_set_object(value, bin->adjustments[1]); break;
    case kPropHPolicy: g_value_set_enum(value, bin->policies[0]); break;
    case kPropVPolicy: g_value_set_enum(value, bin->policies[1]); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    }
}

// GObject may run dispose more than once. Clearing each slot makes a second run skip it, and
// disconnecting first ensures that an adjustment that outlives the bin no longer calls into it.
void dispose(GObject* object) {
    EngineScrollBin* bin = asBin(object);
    for (GtkAdjustment*& adjustment : bin->adjustments) {
        if (!adjustment) continue;
        g_signal_handlers_disconnect_by_data(adjustment, bin);
        g_clear_object(&adjustment);
    }
    G_OBJECT_CLASS(engine_scroll_bin_parent_class)->dispose(object);
}

void engine_scroll_bin_class_init(EngineScrollBinClass* klass) {
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    object->dispose = dispose;
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->realize = realize;
    widget->unrealize = unrealize;
    widget->draw = draw;
    widget->size_allocate = sizeAllocate;
    widget->get_preferred_width = preferredSize<true>;
    widget->get_preferred_height = preferredSize<false>;
    widget->get_preferred_width_for_height = preferredSizeFor<true>;
    widget->get_preferred_height_for_width = preferredSizeFor<false>;
    GTK_CONTAINER_CLASS(klass)->add = add;
    g_object_class_override_property(object, kPropHAdjustment, "hadjustment");
    g_object_class_override_property(object, kPropVAdjustment, "vadjustment");
    g_object_class_override_property(object, kPropHPolicy, "hscroll-policy");
    g_object_class_override_property(object, kPropVPolicy, "vscroll-policy");
    // The viewport's node: what a stylesheet says of the scrolled window's viewport holds here too.
    gtk_widget_class_set_css_name(widget, "viewport");
}

void engine_scroll_bin_init(EngineScrollBin* bin) {
    // Tells GTK that the widget brings its own window, the one realize creates.
    gtk_widget_set_has_window(GTK_WIDGET(bin), TRUE);
    bin->canvas = nullptr;
    bin->adjustments[0] = bin->adjustments[1] = nullptr;
    bin->policies[0] = bin->policies[1] = GTK_SCROLL_MINIMUM;
    // The slots must already be null here, as setAdjustment releases whatever it finds in them.
    // These empty adjustments stand in until a scrolled window supplies its own.
    setAdjustment(bin, GTK_ORIENTATION_HORIZONTAL, nullptr);
    setAdjustment(bin, GTK_ORIENTATION_VERTICAL, nullptr);
}

}  // namespace

namespace engine::ui {

// Wraps the child in a new bin and puts that into the scroller; the containers own both from then
// on. The child's own visibility is left as it is, and only the bin is shown.
void addScrolling(Gtk::ScrolledWindow& scroller, Gtk::Widget& child) {
    GtkWidget* bin = GTK_WIDGET(g_object_new(engine_scroll_bin_get_type(), nullptr));
    gtk_container_add(GTK_CONTAINER(bin), child.gobj());
    gtk_widget_show(bin);
    // As the bin is scrollable, the scrolled window adds no viewport of its own and sets its
    // adjustments on the bin, which replaces the empty ones from init.
    gtk_container_add(GTK_CONTAINER(scroller.gobj()), bin);
    // With these, moving the keyboard focus to a widget inside the child scrolls it into view.
    // They are the adjustments the scroller has at the time of this call.
    gtk_container_set_focus_hadjustment(GTK_CONTAINER(bin), scroller.get_hadjustment()->gobj());
    gtk_container_set_focus_vadjustment(GTK_CONTAINER(bin), scroller.get_vadjustment()->gobj());
}

// Tells such a bin from a plain viewport by its GType; the shared CSS name would not do that.
bool isScrollBin(const Gtk::Widget& widget) {
    return G_TYPE_CHECK_INSTANCE_TYPE(widget.gobj(), engine_scroll_bin_get_type());
}

}  // namespace engine::ui
