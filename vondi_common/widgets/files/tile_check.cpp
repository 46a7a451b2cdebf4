/*
 * Draws a checkbox by hand on its parent's window and takes pointer input through a separate
 * invisible window that lives from realize to unrealize. A click or key press ends in set_active,
 * which stores the value, queues a redraw, reports to the accessible and then emits toggled. The
 * accessible is a small GObject subclass that keeps no state of its own and reads the widget's
 * flags when asked.
 */
#include "vondi_common/widgets/files/tile_check.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace vondi {

namespace {

// The box's side, as the theme's check indicator is laid out.
constexpr int kBoxSide = 16;
// The card's backdrop: 2 px around the box.
constexpr int kBackdropPad = 2;

// GObject needs the parent's struct as the first member, so that a pointer to one can be cast to
// the other. Nothing is added to it.
struct TileCheckAccessible {
    GtkWidgetAccessible parent;
};
struct TileCheckAccessibleClass {
    GtkWidgetAccessibleClass parentClass;
};

// Declared early because the overrides below look up their parent class through this type, while
// registering the type needs the overrides.
GType tileCheckAccessibleType();

// The parent class is found from the registered type and not from the object's own class, which
// would lead back here and recurse. The set comes from the parent as a new reference that passes
// on to the caller. The widget is null once it has been destroyed, and then the parent's states
// are returned as they are.
AtkStateSet* tileCheckRefStateSet(AtkObject* object) {
    GType parent = g_type_parent(tileCheckAccessibleType());
    auto* parentClass = static_cast<AtkObjectClass*>(g_type_class_peek(parent));
    AtkStateSet* states = parentClass->ref_state_set(object);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    auto* check = widget ? dynamic_cast<TileCheck*>(Glib::wrap(widget)) : nullptr;
    if (check) {
        atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
        if (check->get_active()) atk_state_set_add_state(states, ATK_STATE_CHECKED);
        if (check->get_inconsistent()) atk_state_set_add_state(states, ATK_STATE_INDETERMINATE);
    }
    return states;
}

// The role is set after the parent has run, so that the parent's setup cannot replace it.
void tileCheckAccessibleInitialize(AtkObject* object, gpointer data) {
    GType parent = g_type_parent(tileCheckAccessibleType());
    auto* parentClass = static_cast<AtkObjectClass*>(g_type_class_peek(parent));
    parentClass->initialize(object, data);
    object->role = ATK_ROLE_CHECK_BOX;
}

// The static runs the registration once, as a type name can be registered only once per process.
// The lambda captures nothing, so the plus sign can turn it into the plain function pointer
// GTypeInfo expects.
GType tileCheckAccessibleType() {
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(TileCheckAccessibleClass);
        info.class_init = +[](gpointer klass, gpointer) {
            auto* atk = ATK_OBJECT_CLASS(klass);
            atk->ref_state_set = tileCheckRefStateSet;
            atk->initialize = tileCheckAccessibleInitialize;
        };
        info.instance_size = sizeof(TileCheckAccessible);
        return g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, "QuilloryTileCheckAccessible", &info, GTypeFlags(0));
    }();
    return type;
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double side, double radius) {
    roundedRectPath(cr->cobj(), {.x = x, .y = y, .width = side, .height = side}, radius);
}

}  // namespace

// The name passed to ObjectBase gives this class its own GType, and with it its own widget class
// struct.
TileCheck::TileCheck(bool active, std::optional<Argb> backdrop)
    : Glib::ObjectBase("QuilloryTileCheck"), active_(active), backdrop_(backdrop) {
    set_has_window(false);
    set_can_focus(true);
    set_redraw_on_allocate(false);
    // This writes to the class, not the instance: without the own GType it would change the
    // accessible of other plain widgets too. Later instances just set the same value again.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), tileCheckAccessibleType());
}

TileCheck::~TileCheck() = default;

// 16 px for the bare box, or 16 + 2 * 2 = 20 with a backdrop. Measuring and drawing both use it,
// so they stay in step.
int TileCheck::side() const { return kBoxSide + (backdrop_ ? 2 * kBackdropPad : 0); }

// Returning early on an equal value also ends the loop when a toggled handler sets the same value
// back. The signal goes last, so handlers already see the new state.
void TileCheck::set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    queue_draw();
    notifyState(ATK_STATE_CHECKED, active);
    toggled_.emit();
}

// Emits no toggled, since the value itself has not changed.
void TileCheck::set_inconsistent(bool inconsistent) {
    if (inconsistent == inconsistent_) return;
    inconsistent_ = inconsistent;
    queue_draw();
    notifyState(ATK_STATE_INDETERMINATE, inconsistent);
}

void TileCheck::notifyState(int state, bool value) {
    // Only a tool that asked is told: an accessible is not made for this.
    if (accessibleMade_) atk_object_notify_state_change(gtk_widget_get_accessible(GTK_WIDGET(gobj())), state, value);
}

Gtk::SizeRequestMode TileCheck::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void TileCheck::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = side(); }

void TileCheck::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = side(); }

void TileCheck::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = side();
}

void TileCheck::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = side();
}

// The base is not called, so the allocation must be stored here. It can arrive before realize,
// when there is no input window yet; on_realize then starts from the stored one. Both use the
// parent window's coordinates, so no offset is needed.
void TileCheck::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (input_) {
        gdk_window_move_resize(input_, allocation.get_x(), allocation.get_y(), allocation.get_width(),
                               allocation.get_height());
    }
}

// The base goes first: it marks the widget realized and, for a widget without a window, adopts the
// parent's window for drawing.
void TileCheck::on_realize() {
    // Drawn on the parent's window; presses come through a window of input only, as a button's do.
    Gtk::Widget::on_realize();
    const Gtk::Allocation allocation = get_allocation();
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.x = allocation.get_x();
    attributes.y = allocation.get_y();
    attributes.width = allocation.get_width();
    attributes.height = allocation.get_height();
    attributes.event_mask = gtk_widget_get_events(GTK_WIDGET(gobj())) | GDK_BUTTON_PRESS_MASK |
                            GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                            GDK_TOUCH_MASK;
    input_ = gdk_window_new(gtk_widget_get_parent_window(GTK_WIDGET(gobj())), &attributes, GDK_WA_X | GDK_WA_Y);
    // Ties the window's events to this widget; without it GTK would not deliver them here.
    gtk_widget_register_window(GTK_WIDGET(gobj()), input_);
}

// Undoes on_realize in reverse. Clearing the pointer lets a later allocation, map or unmap skip
// the window.
void TileCheck::on_unrealize() {
    if (input_) {
        gtk_widget_unregister_window(GTK_WIDGET(gobj()), input_);
        gdk_window_destroy(input_);
        input_ = nullptr;
    }
    Gtk::Widget::on_unrealize();
}

void TileCheck::on_map() {
    Gtk::Widget::on_map();
    if (input_) gdk_window_show(input_);
}

void TileCheck::on_unmap() {
    if (input_) gdk_window_hide(input_);
    // A press cut short by hiding must not let a later release toggle the box.
    pressed_ = false;
    Gtk::Widget::on_unmap();
}

bool TileCheck::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const AppThemeData& theme = appThemeOf(*this);
    const CheckboxSettings& settings = theme.checkbox;
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double outer = side();
    // Centres the square in whatever space was given; the floor keeps it on whole pixels. With 31
    // px for a 16 px box, 15 / 2 = 7.5 becomes 7.
    const double ox = std::floor((w - outer) / 2);
    const double oy = std::floor((h - outer) / 2);
    // Dims the box and its mark, while the backdrop is painted without it.
    const double opacity = is_sensitive() ? 1.0 : 0.38;
    if (backdrop_) {
        roundedRect(cr, ox, oy, outer, 6);
        setSourceArgb(cr->cobj(), *backdrop_);
        cr->fill();
    }
    const double pad = backdrop_ ? kBackdropPad : 0;
    const double side = kBoxSide;
    const double x = ox + pad;
    const double y = oy + pad;
    const double radius = std::min(settings.radius.topLeft, side / 2);
    const bool marked = active_ || inconsistent_;
    const double border = settings.side.width;
    if (marked) {
        roundedRect(cr, x, y, side, radius);
        setSourceArgb(cr->cobj(), settings.fillSelected, opacity);
        cr->fill();
    } else {
        // A stroke straddles its path, so the path is inset by half the border: with a border of 2
        // it starts at 1 and is 14 wide, and the outer edge still lands on the 16 px box.
        // fill_preserve keeps the path for the stroke.
        roundedRect(cr, x + border / 2, y + border / 2, side - border, std::max(0.0, radius - border / 2));
        if (alphaOf(settings.fill) > 0) {
            setSourceArgb(cr->cobj(), settings.fill, opacity);
            cr->fill_preserve();
        }
        cr->set_line_width(border);
        setSourceArgb(cr->cobj(), settings.side.color, opacity);
        cr->stroke();
    }
    if (marked) {
        cr->set_line_width(2);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->set_line_join(Cairo::LINE_JOIN_ROUND);
        setSourceArgb(cr->cobj(), settings.check, opacity);
        // The dash wins when both flags are set. The points are fractions of the side: on 16 px
        // the dash runs from 4.48 to 11.52 at mid-height.
        if (inconsistent_) {
            cr->move_to(x + side * 0.28, y + side / 2);
            cr->line_to(x + side * 0.72, y + side / 2);
        } else {
            cr->move_to(x + side * 0.26, y + side * 0.52);
            cr->line_to(x + side * 0.43, y + side * 0.69);
            cr->line_to(x + side * 0.75, y + side * 0.33);
        }
        cr->stroke();
    }
    if (has_visible_focus()) {
        gtk_render_focus(get_style_context()->gobj(), cr->cobj(), ox, oy, outer, outer);
    }
    return true;
}

// The value changes on release, not here. Returning true keeps the press from reaching the parent.
// The extra double-press event is swallowed too, as its plain press was already handled.
bool TileCheck::on_button_press_event(GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return true;
    pressed_ = true;
    // Focus follows a click, as on a check button.
    if (!has_focus()) grab_focus();
    return true;
}

bool TileCheck::on_button_release_event(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY || !pressed_) return true;
    pressed_ = false;
    // Coordinates are relative to the input window, which covers the allocation, so letting go
    // outside it cancels the click. At a width of 20, x = 19.5 counts and 20 does not.
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                        event->y < get_allocated_height();
    if (inside && is_sensitive()) set_active(!active_);
    return true;
}

bool TileCheck::on_key_press_event(GdkEventKey* event) {
    // The mask drops Caps Lock and Num Lock, so they don't block the keys, while a combination
    // such as Ctrl+Space goes on to the base.
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (mods == 0) {
        switch (event->keyval) {
            case GDK_KEY_space:
            case GDK_KEY_KP_Space:
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_ISO_Enter:
                set_active(!active_);
                return true;
            default:
                break;
        }
    }
    return Gtk::Widget::on_key_press_event(event);
}

// From the first request on, notifyState reports changes; before that it stays silent.
Glib::RefPtr<Atk::Object> TileCheck::get_accessible_vfunc() {
    accessibleMade_ = true;
    return Gtk::Widget::get_accessible_vfunc();
}

}  // namespace vondi
