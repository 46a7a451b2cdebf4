#include "testing/widgets.h"

#include "engine/ui/widget_signals.h"
#include "testing/loop.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <set>
#include <stdexcept>
#include <optional>
#include <string>

namespace testing_support {
namespace {

std::vector<GtkWidget*> childrenOf(GtkWidget* widget) {
    std::vector<GtkWidget*> children;
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(child); },
            &children);
    }
    return children;
}

// GTK 3 keeps popovers in their window's internal children; a menu button's
// popover or menu is reachable even outside a window.
std::vector<GtkWidget*> popoversOf(GtkWidget* widget) {
    std::vector<GtkWidget*> popovers;
    if (GTK_IS_MENU_BUTTON(widget)) {
        if (GtkPopover* popover = gtk_menu_button_get_popover(GTK_MENU_BUTTON(widget))) {
            popovers.push_back(GTK_WIDGET(popover));
        }
        if (GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(widget))) popovers.push_back(GTK_WIDGET(menu));
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(toplevel)) {
        for (GtkWidget* child : childrenOf(toplevel)) {
            if (GTK_IS_POPOVER(child) && gtk_popover_get_relative_to(GTK_POPOVER(child)) == widget) {
                popovers.push_back(child);
            }
        }
    }
    return popovers;
}

// Visits the tree in widgetTree's order until visit returns true: a look-up
// stops at its first match rather than listing the whole window first.
template <typename Visit>
bool walk(GtkWidget* widget, std::set<GtkWidget*>& seen, Visit& visit) {
    if (!seen.insert(widget).second) return false;
    Gtk::Widget* wrapped = Glib::wrap(widget);
    // Kept hidden for a later row to take over, it shows none.
    if (engine::ui::isKeptRow(*wrapped)) return false;
    if (visit(*wrapped)) return true;
    for (GtkWidget* child : childrenOf(widget)) {
        if (walk(child, seen, visit)) return true;
    }
    for (GtkWidget* popover : popoversOf(widget)) {
        if (walk(popover, seen, visit)) return true;
    }
    return false;
}

template <typename Visit>
void walkTree(Gtk::Widget& root, Visit visit) {
    std::set<GtkWidget*> seen;
    walk(root.gobj(), seen, visit);
}

bool nameOrTestKeyIs(const Gtk::Widget& widget, std::string_view name);

template <typename W>
W& require(Gtk::Widget& root, std::string_view name, const char* what) {
    W* found = nullptr;
    walkTree(root, [&](Gtk::Widget& widget) {
        if (nameOrTestKeyIs(widget, name)) found = dynamic_cast<W*>(&widget);
        return found != nullptr;
    });
    if (!found) throw std::logic_error(fmt::format("no {} named '{}'", what, name));
    return *found;
}

}  // namespace

std::vector<Gtk::Widget*> widgetTree(Gtk::Widget& root) {
    std::vector<Gtk::Widget*> widgets;
    walkTree(root, [&](Gtk::Widget& widget) {
        widgets.push_back(&widget);
        return false;
    });
    return widgets;
}

namespace {

bool nameOrTestKeyIs(const Gtk::Widget& widget, std::string_view name) {
    // The name as GTK holds it: no string copied per widget looked at.
    if (const char* own = gtk_widget_get_name(const_cast<GtkWidget*>(widget.gobj())); own && name == own) return true;
    return engine::ui::hasTestKey(widget, name);
}

}  // namespace

void markWidget(Gtk::Widget& widget, const char* mark) {
    g_object_set_data(G_OBJECT(widget.gobj()), mark, GINT_TO_POINTER(1));
}

bool hasMark(const Gtk::Widget& widget, const char* mark) {
    return g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), mark) != nullptr;
}

Gtk::Widget* findByName(Gtk::Widget& root, std::string_view name) {
    Gtk::Widget* found = nullptr;
    walkTree(root, [&](Gtk::Widget& widget) {
        if (nameOrTestKeyIs(widget, name)) found = &widget;
        return found != nullptr;
    });
    return found;
}

std::vector<Gtk::Widget*> findAllByName(Gtk::Widget& root, std::string_view name) {
    std::vector<Gtk::Widget*> found;
    walkTree(root, [&](Gtk::Widget& widget) {
        if (nameOrTestKeyIs(widget, name)) found.push_back(&widget);
        return false;
    });
    return found;
}

Gtk::Label* findLabelByText(Gtk::Widget& root, std::string_view text) {
    Gtk::Label* found = nullptr;
    walkTree(root, [&](Gtk::Widget& widget) {
        auto* label = dynamic_cast<Gtk::Label*>(&widget);
        if (label && label->get_text().raw() == text) found = label;
        return found != nullptr;
    });
    return found;
}

namespace {

// Event times go forward by more than a double-click's span between separate
// presses, so two taps in a row are never read as a double click.
guint32 nextEventTime(guint32 step) {
    static guint32 time = 1000;
    time += step;
    return time;
}
constexpr guint32 withinGesture = 10;
constexpr guint32 newGesture = 1000;

bool inside(GdkWindow* window, double x, double y) {
    return x >= 0 && y >= 0 && x < gdk_window_get_width(window) && y < gdk_window_get_height(window);
}

bool shown(GdkWindow* window) { return !gdk_window_is_destroyed(window) && gdk_window_is_visible(window); }

// Whether (x, y) of window takes input there, and which window does: a window
// that passes input through takes it only over a child that takes it. As GDK 3
// does, the point found under a pass-through window is given back in that
// window's coordinates, not the child's, so the search below the child goes on
// from a point off by the child's offset: a widget with a window of its own
// placed away from the corner of a pass-through overlay child never gets the
// pointer (nor do the widgets inside it).
bool inputWindowAt(GdkWindow* window, double x, double y, GdkWindow*& found, double& fx, double& fy) {
    if (!inside(window, x, y)) return false;
    if (!gdk_window_get_pass_through(window)) {
        found = window;
        fx = x;
        fy = y;
        return true;
    }
    for (GList* link = gdk_window_peek_children(window); link; link = link->next) {
        GdkWindow* child = GDK_WINDOW(link->data);
        if (!shown(child)) continue;
        int cx = 0;
        int cy = 0;
        gdk_window_get_position(child, &cx, &cy);
        if (inputWindowAt(child, x - cx, y - cy, found, fx, fy)) {
            fx += cx;
            fy += cy;
            return true;
        }
    }
    return false;
}

// The innermost shown window under (x, y) of window, topmost first, as GDK
// finds it for the display's pointer events.
GdkWindow* innermostAt(GdkWindow* window, double x, double y) {
    for (bool descended = true; descended;) {
        descended = false;
        for (GList* link = gdk_window_peek_children(window); link; link = link->next) {
            GdkWindow* child = GDK_WINDOW(link->data);
            if (!shown(child)) continue;
            int cx = 0;
            int cy = 0;
            gdk_window_get_position(child, &cx, &cy);
            GdkWindow* found = nullptr;
            double fx = 0;
            double fy = 0;
            if (inputWindowAt(child, x - cx, y - cy, found, fx, fy)) {
                window = found;
                x = fx;
                y = fy;
                descended = true;
                break;
            }
        }
    }
    return window;
}

// window's origin in its toplevel's coordinates.
std::pair<double, double> originOf(GdkWindow* window) {
    double x = 0;
    double y = 0;
    for (GdkWindow* w = window; w && w != gdk_window_get_toplevel(w); w = gdk_window_get_parent(w)) {
        int cx = 0;
        int cy = 0;
        gdk_window_get_position(w, &cx, &cy);
        x += cx;
        y += cy;
    }
    return {x, y};
}

// From window up to the first that selected mask, as GDK passes events up
// to a window that wants them; none when no window on the way does.
GdkWindow* takerOf(GdkWindow* window, int mask) {
    for (GdkWindow* w = window; w; w = gdk_window_get_parent(w)) {
        if (gdk_window_get_events(w) & mask) return w;
        if (w == gdk_window_get_toplevel(w)) break;
    }
    return nullptr;
}

std::vector<GdkWindow*> chainOf(GdkWindow* window) {
    std::vector<GdkWindow*> chain;
    for (GdkWindow* w = window; w; w = gdk_window_get_parent(w)) {
        chain.push_back(w);
        if (w == gdk_window_get_toplevel(w)) break;
    }
    return chain;
}

bool isModifierKey(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: case GDK_KEY_Control_L: case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Super_L: case GDK_KEY_Super_R:
    case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: case GDK_KEY_Caps_Lock: case GDK_KEY_ISO_Level3_Shift:
        return true;
    default:
        return false;
    }
}

GdkModifierType maskOfKey(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return GDK_CONTROL_MASK;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return GDK_SHIFT_MASK;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return GDK_MOD1_MASK;
    case GDK_KEY_Super_L: case GDK_KEY_Super_R: return GDK_SUPER_MASK;
    default: return GdkModifierType(0);
    }
}

// The modifier keys of a chord in the order they go down.
const std::pair<GdkModifierType, unsigned> chordKeys[] = {
    {GDK_CONTROL_MASK, GDK_KEY_Control_L},
    {GDK_SHIFT_MASK, GDK_KEY_Shift_L},
    {GDK_MOD1_MASK, GDK_KEY_Alt_L},
    {GDK_SUPER_MASK, GDK_KEY_Super_L},
};

}  // namespace

namespace {

// A point of widget (its own coordinates) where a press lands on the widget
// itself: its middle unless something covers it there (a card over a
// scrim), else the first such point of a grid over it; failing that, its
// middle when what covers it there is inside it (the press bubbles up to it).
std::optional<WindowPoint> pointThatReaches(Gtk::Widget& widget) {
    const double width = widget.get_allocated_width();
    const double height = widget.get_allocated_height();
    const WindowPoint middle{width / 2, height / 2};
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget.gobj());
    GdkWindow* window = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
    if (!window || !widget.get_mapped()) return std::nullopt;
    // The widget's own window (or, without one, the one it draws on) is what is under the point.
    const auto under = [&](WindowPoint own) -> GdkWindow* {
        int x = 0;
        int y = 0;
        if (!gtk_widget_translate_coordinates(widget.gobj(), toplevel, static_cast<int>(own.x), static_cast<int>(own.y), &x, &y)) {
            return nullptr;
        }
        return innermostAt(window, x, y);
    };
    GdkWindow* own = gtk_widget_get_window(widget.gobj());
    // Its own window, or an input window of its own (a button's event window).
    const auto reaches = [&](WindowPoint point) {
        GdkWindow* window = under(point);
        gpointer owner = nullptr;
        if (window) gdk_window_get_user_data(window, &owner);
        return window && (window == own || owner == widget.gobj());
    };
    if (reaches(middle)) return middle;
    constexpr int steps = 8;
    for (int row = 0; row < steps; ++row) {
        for (int column = 0; column < steps; ++column) {
            const WindowPoint point{(column + 0.5) * width / steps, (row + 0.5) * height / steps};
            if (reaches(point)) return point;
        }
    }
    return std::nullopt;
}

WindowPoint reachablePoint(Gtk::Widget& widget) {
    return pointThatReaches(widget).value_or(
        WindowPoint{widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0});
}

}  // namespace

struct InputDriver::State {
    GtkWidget* window = nullptr;  // weak: cleared when the window goes
    // The window a held button pressed in: it gets motion and the release.
    GdkWindow* grab = nullptr;
    // The innermost window the pointer is in, for crossings.
    GdkWindow* pointer = nullptr;
    unsigned buttons = 0;  // GDK_BUTTON*_MASK of the held buttons
    GdkModifierType held = GdkModifierType(0);  // the modifiers given with the held press
    GdkModifierType keysDown = GdkModifierType(0);  // modifier keys pressed and not yet released

    explicit State(GtkWidget* w) : window(w) { g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window)); }
    ~State() {
        if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
        setWindow(grab, nullptr);
        setWindow(pointer, nullptr);
    }

    static void setWindow(GdkWindow*& slot, GdkWindow* to) {
        if (to) g_object_ref(to);
        if (slot) g_object_unref(slot);
        slot = to;
    }
    static GdkWindow* alive(GdkWindow* window) {
        return window && !gdk_window_is_destroyed(window) && gdk_window_is_viewable(window) ? window : nullptr;
    }

    // The toplevel's GDK window, once it is on the display; throws for a closed window.
    GdkWindow* open() {
        const auto closed = [this] {
            return !window || gtk_widget_in_destruction(window) || !gtk_widget_get_mapped(window) ||
                   !gtk_widget_get_window(window) || gdk_window_is_destroyed(gtk_widget_get_window(window));
        };
        if (closed()) throw std::logic_error("input for a window that is closed (hidden, destroyed or never shown)");
        GdkWindow* gdkWindow = gtk_widget_get_window(window);
        // GTK drops pointer events for a window the display has not mapped yet.
        if (!gdk_window_is_viewable(gdkWindow) &&
            !pumpUntil([&] { return closed() || gdk_window_is_viewable(gdkWindow); }, std::chrono::seconds(2))) {
            throw std::logic_error("the window was shown but the display never mapped it");
        }
        if (closed()) throw std::logic_error("the window closed before the display mapped it");
        layOut();
        return gdkWindow;
    }

    // What changed is laid out, as the frame a user sees before the next input would.
    void layOut() const {
        if (window && gtk_widget_get_mapped(window)) gtk_container_check_resize(GTK_CONTAINER(window));
    }

    void dispatch(GdkEvent* event, GdkDevice* device) {
        gdk_event_set_device(event, device);
        gdk_event_set_source_device(event, device);
        gtk_main_do_event(event);
        gdk_event_free(event);
        pumpUntilIdle();
    }

    GdkDevice* pointerDevice() const {
        return gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window)));
    }
    GdkDevice* keyboardDevice() const {
        return gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(window)));
    }

    void rootCoords(GdkWindow* target, double x, double y, gdouble* rootX, gdouble* rootY) const {
        int rx = 0;
        int ry = 0;
        gdk_window_get_root_coords(target, static_cast<int>(x), static_cast<int>(y), &rx, &ry);
        *rootX = rx + (x - static_cast<int>(x));
        *rootY = ry + (y - static_cast<int>(y));
    }

    // The fields every pointer event carries: its window, time, place and the
    // modifiers and buttons held.
    template <typename Fields>
    void place(Fields& fields, GdkWindow* target, double x, double y, guint state) const {
        fields.window = GDK_WINDOW(g_object_ref(target));
        fields.time = nextEventTime(withinGesture);
        fields.x = x;
        fields.y = y;
        rootCoords(target, x, y, &fields.x_root, &fields.y_root);
        fields.state = state;
    }

    // Enter and leave events on the way from the pointer's window to target,
    // with the details X gives them, to the windows that asked for them.
    void crossTo(GdkWindow* target, WindowPoint point) {
        GdkWindow* from = alive(pointer);
        if (from == target) return;
        const std::vector<GdkWindow*> oldChain = chainOf(from);
        const std::vector<GdkWindow*> newChain = chainOf(target);
        GdkWindow* common = nullptr;
        for (GdkWindow* w : oldChain) {
            if (std::find(newChain.begin(), newChain.end(), w) != newChain.end()) {
                common = w;
                break;
            }
        }
        const bool towardsAncestor = common && common == target;
        const bool towardsInferior = common && common == from;
        const auto send = [&](GdkEventType type, GdkWindow* w, GdkNotifyType detail) {
            if (!(gdk_window_get_events(w) & (type == GDK_ENTER_NOTIFY ? GDK_ENTER_NOTIFY_MASK : GDK_LEAVE_NOTIFY_MASK))) return;
            GdkEvent* event = gdk_event_new(type);
            auto [ox, oy] = originOf(w);
            place(event->crossing, w, point.x - ox, point.y - oy, static_cast<guint>(held) | buttons);
            event->crossing.mode = GDK_CROSSING_NORMAL;
            event->crossing.detail = detail;
            dispatch(event, pointerDevice());
        };
        for (GdkWindow* w : oldChain) {
            if (w == common) break;
            const bool first = w == from;
            send(GDK_LEAVE_NOTIFY, w,
                 towardsAncestor ? (first ? GDK_NOTIFY_ANCESTOR : GDK_NOTIFY_VIRTUAL)
                                 : (first ? GDK_NOTIFY_NONLINEAR : GDK_NOTIFY_NONLINEAR_VIRTUAL));
        }
        if (towardsInferior) send(GDK_LEAVE_NOTIFY, from, GDK_NOTIFY_INFERIOR);
        if (towardsAncestor) send(GDK_ENTER_NOTIFY, target, GDK_NOTIFY_INFERIOR);
        std::vector<GdkWindow*> entering;
        for (GdkWindow* w : newChain) {
            if (w == common) break;
            entering.push_back(w);
        }
        for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
            const bool last = *it == target;
            send(GDK_ENTER_NOTIFY, *it,
                 towardsInferior || !from ? (last ? GDK_NOTIFY_ANCESTOR : GDK_NOTIFY_VIRTUAL)
                                          : (last ? GDK_NOTIFY_NONLINEAR : GDK_NOTIFY_NONLINEAR_VIRTUAL));
        }
        setWindow(pointer, target);
    }

    // The window a pointer event at point goes to, and the point in its coordinates.
    GdkWindow* pointerTarget(WindowPoint point, int mask, double& x, double& y) {
        GdkWindow* toplevel = open();
        GdkWindow* target = alive(grab);
        if (!target) {
            GdkWindow* under = innermostAt(toplevel, point.x, point.y);
            crossTo(under, point);
            target = takerOf(under, mask);
        }
        if (!target) return nullptr;
        auto [ox, oy] = originOf(target);
        x = point.x - ox;
        y = point.y - oy;
        return target;
    }

    void button(GdkEventType type, WindowPoint point, unsigned number, GdkModifierType modifiers) {
        double x = 0;
        double y = 0;
        const int mask = type == GDK_BUTTON_PRESS ? GDK_BUTTON_PRESS_MASK : GDK_BUTTON_RELEASE_MASK;
        GdkWindow* target = pointerTarget(point, mask, x, y);
        const unsigned buttonMask = GDK_BUTTON1_MASK << (number - 1);
        if (type == GDK_BUTTON_PRESS && !buttons) {
            // The implicit grab: the pressed window keeps the pointer until the last release.
            setWindow(grab, target);
            held = modifiers;
        }
        const guint state = static_cast<guint>(held) | buttons;
        if (type == GDK_BUTTON_PRESS) {
            buttons |= buttonMask;
        } else {
            buttons &= ~buttonMask;
            if (!buttons) setWindow(grab, nullptr);
        }
        if (target) {
            GdkEvent* event = gdk_event_new(type);
            place(event->button, target, x, y, state);
            if (type == GDK_BUTTON_PRESS) event->button.time = nextEventTime(newGesture);
            event->button.button = number;
            dispatch(event, pointerDevice());
        }
        if (type == GDK_BUTTON_RELEASE && !buttons) {
            held = GdkModifierType(0);
            // Out of the grab the pointer may be over another window now.
            if (window && gtk_widget_get_mapped(window)) {
                GdkWindow* toplevel = gtk_widget_get_window(window);
                if (toplevel && gdk_window_is_viewable(toplevel)) crossTo(innermostAt(toplevel, point.x, point.y), point);
            }
        }
    }

    void key(GdkEventType type, unsigned keyval, GdkModifierType modifiers) {
        GdkWindow* toplevel = open();
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(toplevel));
        event->key.time = nextEventTime(withinGesture);
        // Each event carries the modifiers held before it, as the display reports them.
        event->key.state = static_cast<guint>(modifiers) | static_cast<guint>(keysDown) | buttons;
        event->key.keyval = keyval;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(window));
        if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count) && count > 0) {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            event->key.group = static_cast<guint8>(keys[0].group);
        }
        g_free(keys);
        event->key.is_modifier = isModifierKey(keyval);
        const gunichar character = gdk_keyval_to_unicode(keyval);
        char text[8] = {};
        if (character && !(modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) g_unichar_to_utf8(character, text);
        event->key.string = g_strdup(text);
        event->key.length = static_cast<gint>(std::strlen(text));
        dispatch(event, keyboardDevice());
        if (type == GDK_KEY_PRESS) {
            keysDown = GdkModifierType(keysDown | maskOfKey(keyval));
        } else {
            keysDown = GdkModifierType(keysDown & ~maskOfKey(keyval));
        }
    }
};

InputDriver::InputDriver(Gtk::Window& window) : state_(std::make_unique<State>(GTK_WIDGET(window.gobj()))) {
    state_->open();
}

InputDriver InputDriver::of(Gtk::Widget& widget) {
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    if (!window || !widget.get_toplevel()->get_is_toplevel()) {
        throw std::logic_error("widget '" + std::string(widget.get_name()) + "' is in no window");
    }
    return InputDriver(*window);
}

InputDriver::~InputDriver() = default;
InputDriver::InputDriver(InputDriver&& other) noexcept = default;

WindowPoint InputDriver::at(Gtk::Widget& widget, WindowPoint own) const { return at(widget, own.x, own.y); }

WindowPoint InputDriver::at(Gtk::Widget& widget) const {
    return at(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
}

WindowPoint InputDriver::at(Gtk::Widget& widget, double x, double y) const {
    GtkWidget* toplevel = state_->window;
    // A widget just shown is laid out on the next frame: a user waits to see it.
    const auto laidOut = [&] {
        const Gtk::Allocation allocation = widget.get_allocation();
        return widget.get_mapped() && !(allocation.get_x() == -1 && allocation.get_y() == -1 &&
                                        allocation.get_width() == 1 && allocation.get_height() == 1);
    };
    state_->layOut();
    if (!toplevel || !pumpUntil(laidOut, std::chrono::seconds(2))) {
        throw std::logic_error("widget '" + std::string(widget.get_name()) + "' is not shown");
    }
    int ox = 0;
    int oy = 0;
    if (!gtk_widget_translate_coordinates(widget.gobj(), toplevel, 0, 0, &ox, &oy)) {
        throw std::logic_error("widget '" + std::string(widget.get_name()) + "' is not in this window");
    }
    return {ox + x, oy + y};
}

void InputDriver::press(WindowPoint point, unsigned button, Gdk::ModifierType modifiers) {
    state_->button(GDK_BUTTON_PRESS, point, button, static_cast<GdkModifierType>(modifiers));
}

void InputDriver::release(WindowPoint point, unsigned button) {
    state_->button(GDK_BUTTON_RELEASE, point, button, GdkModifierType(0));
}

void InputDriver::move(WindowPoint point) {
    double x = 0;
    double y = 0;
    const int mask = GDK_POINTER_MOTION_MASK | (state_->buttons ? GDK_BUTTON_MOTION_MASK : 0) |
                     (state_->buttons & GDK_BUTTON1_MASK ? GDK_BUTTON1_MOTION_MASK : 0);
    GdkWindow* target = state_->pointerTarget(point, mask, x, y);
    if (!target) return;
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    state_->place(event->motion, target, x, y, static_cast<guint>(state_->held) | state_->buttons);
    state_->dispatch(event, state_->pointerDevice());
}

void InputDriver::click(WindowPoint point, unsigned button, Gdk::ModifierType modifiers) {
    press(point, button, modifiers);
    // A press that closed the window leaves nothing to release onto.
    if (!state_->window || !gtk_widget_get_mapped(state_->window)) {
        state_->buttons = 0;
        State::setWindow(state_->grab, nullptr);
        return;
    }
    release(point, button);
}

void InputDriver::drag(WindowPoint from, WindowPoint to, int steps, bool drop) {
    press(from);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    if (drop) release(to);
}

void InputDriver::scroll(WindowPoint point, double dx, double dy, Gdk::ModifierType modifiers) {
    double x = 0;
    double y = 0;
    GdkWindow* target = state_->pointerTarget(point, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK, x, y);
    if (!target) return;
    const auto send = [&](GdkScrollDirection direction, double deltaX, double deltaY) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        state_->place(event->scroll, target, x, y,
                      static_cast<guint>(state_->held) | static_cast<guint>(modifiers) | state_->buttons);
        event->scroll.direction = direction;
        event->scroll.delta_x = deltaX;
        event->scroll.delta_y = deltaY;
        state_->dispatch(event, state_->pointerDevice());
    };
    if (gdk_window_get_events(target) & GDK_SMOOTH_SCROLL_MASK) {
        send(GDK_SCROLL_SMOOTH, dx, dy);
        return;
    }
    for (int i = 0; i < static_cast<int>(std::abs(dy)); ++i) send(dy > 0 ? GDK_SCROLL_DOWN : GDK_SCROLL_UP, 0, 0);
    for (int i = 0; i < static_cast<int>(std::abs(dx)); ++i) send(dx > 0 ? GDK_SCROLL_RIGHT : GDK_SCROLL_LEFT, 0, 0);
}

void InputDriver::keyPress(unsigned keyval, Gdk::ModifierType modifiers) {
    state_->key(GDK_KEY_PRESS, keyval, static_cast<GdkModifierType>(modifiers));
}

void InputDriver::keyRelease(unsigned keyval, Gdk::ModifierType modifiers) {
    state_->key(GDK_KEY_RELEASE, keyval, static_cast<GdkModifierType>(modifiers));
}

void InputDriver::key(unsigned keyval, Gdk::ModifierType modifiers) {
    const auto wanted = static_cast<GdkModifierType>(modifiers);
    std::vector<unsigned> pressed;
    for (const auto& [mask, modifierKey] : chordKeys) {
        if (!(wanted & mask) || (state_->keysDown & mask)) continue;
        keyPress(modifierKey);
        pressed.push_back(modifierKey);
    }
    keyPress(keyval);
    keyRelease(keyval);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) keyRelease(*it);
}

void InputDriver::releaseKeys() {
    for (const auto& [mask, modifierKey] : chordKeys) {
        if (state_->keysDown & mask) keyRelease(modifierKey);
    }
}

void InputDriver::breakGrab() {
    GdkWindow* grab = State::alive(state_->grab);
    state_->buttons = 0;
    state_->held = GdkModifierType(0);
    if (!grab) return;
    state_->open();
    GdkEvent* event = gdk_event_new(GDK_GRAB_BROKEN);
    event->grab_broken.window = GDK_WINDOW(g_object_ref(grab));
    event->grab_broken.keyboard = FALSE;
    event->grab_broken.implicit = TRUE;
    State::setWindow(state_->grab, nullptr);
    state_->dispatch(event, state_->pointerDevice());
}

void InputDriver::type(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        throw std::invalid_argument("typed text is not valid UTF-8");
    }
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const unsigned keyval = gdk_unicode_to_keyval(g_utf8_get_char(p));
        keyPress(keyval);
        keyRelease(keyval);
    }
}

namespace {

// Taps widget; gives the window point it pressed.
WindowPoint tapAt(Gtk::Widget& widget) {
    InputDriver input = InputDriver::of(widget);
    input.at(widget);  // laid out first
    const WindowPoint point = input.at(widget, reachablePoint(widget));
    input.click(point);
    return point;
}

// The name of the widget that owns the innermost window at point of widget's toplevel.
std::string nameAt(Gtk::Widget& widget, WindowPoint point) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget.gobj());
    GdkWindow* window = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
    if (!window || !gtk_widget_get_mapped(toplevel)) return "<the window is closed>";
    gpointer owner = nullptr;
    gdk_window_get_user_data(innermostAt(window, point.x, point.y), &owner);
    if (!owner) return "<nothing>";
    const char* name = gtk_widget_get_name(GTK_WIDGET(owner));
    std::string found = fmt::format("{} '{}'", G_OBJECT_TYPE_NAME(owner), name ? name : "");
    // A modal grab (a popover, a menu) takes every press outside it.
    if (GtkWidget* grab = gtk_grab_get_current()) {
        const char* grabName = gtk_widget_get_name(grab);
        found += fmt::format(", while {} '{}' holds the grab", G_OBJECT_TYPE_NAME(grab), grabName ? grabName : "");
    }
    return found;
}

}  // namespace

void tap(Gtk::Widget& widget) { tapAt(widget); }

bool reachable(Gtk::Widget& widget) { return pointThatReaches(widget).has_value(); }

void click(Gtk::Button& button) {
    if (!button.is_sensitive()) {
        throw std::logic_error("button '" + std::string(button.get_name()) + "' is insensitive");
    }
    // Whether the press and release reached it: a click that lands on
    // something covering the button would let a test pass on nothing.
    struct Watch {
        GtkWidget* widget;
        bool clicked = false;
        gulong handler = 0;
        explicit Watch(GtkWidget* w) : widget(w) {
            g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
            handler = g_signal_connect_swapped(widget, "clicked", G_CALLBACK(+[](bool* seen) { *seen = true; }), &clicked);
        }
        ~Watch() {
            if (!widget) return;
            if (g_signal_handler_is_connected(widget, handler)) g_signal_handler_disconnect(widget, handler);
            g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
        }
    } watch(GTK_WIDGET(button.gobj()));
    const std::string name = button.get_name();
    const WindowPoint point = tapAt(button);
    if (!watch.clicked) {
        throw std::logic_error(fmt::format("the click on button '{}' did not reach it (at {}, {}: {})", name, point.x,
                                           point.y, watch.widget ? nameAt(button, point) : "<gone>"));
    }
}

void click(Gtk::Widget& root, std::string_view name) { click(require<Gtk::Button>(root, name, "button")); }

void typeInto(Gtk::Entry& entry, std::string_view text) {
    if (!entry.is_sensitive() || !entry.get_editable()) {
        throw std::logic_error("entry '" + std::string(entry.get_name()) + "' does not accept typing");
    }
    InputDriver input = InputDriver::of(entry);
    // Focus as a click would give it, keeping the cursor where it is.
    gtk_entry_grab_focus_without_selecting(entry.gobj());
    input.type(text);
}

void typeInto(Gtk::Widget& root, std::string_view name, std::string_view text) {
    typeInto(require<Gtk::Entry>(root, name, "entry"), text);
}

namespace {

int focusChangesIgnored = 0;

// Crossings from the display come from other programs' windows mapping over
// ours where the display's pointer rests: a leave between a test's press and
// release would swallow the click. Tests make their crossings with the driver.
// Another program selecting text takes the display's primary selection, and a
// text view or entry told so collapses the selection a test just made. Our own
// widgets taking it from each other are told in-process, not through here.
void dispatchDisplayEvent(GdkEvent* event, gpointer) {
    if (event->type == GDK_ENTER_NOTIFY || event->type == GDK_LEAVE_NOTIFY) return;
    if (event->type == GDK_SELECTION_CLEAR && event->selection.selection == GDK_SELECTION_PRIMARY) return;
    if (focusChangesIgnored > 0 && event->type == GDK_FOCUS_CHANGE) return;
    gtk_main_do_event(event);
}

}  // namespace

void dropDisplayCrossings() { gdk_event_handler_set(dispatchDisplayEvent, nullptr, nullptr); }

DisplayFocusChangesIgnored::DisplayFocusChangesIgnored() {
    ++focusChangesIgnored;
    dropDisplayCrossings();
}

DisplayFocusChangesIgnored::~DisplayFocusChangesIgnored() { --focusChangesIgnored; }

std::vector<guint8> offscreenPixels(Gtk::OffscreenWindow& window, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        gdk_display_sync(gdk_display_get_default());
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        g_usleep(2000);
    }
    std::vector<guint8> out;
    GdkPixbuf* shot = gtk_offscreen_window_get_pixbuf(window.gobj());
    if (!shot) return out;
    const int rowBytes = gdk_pixbuf_get_width(shot) * gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
        const guint8* row = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot);
        out.insert(out.end(), row, row + rowBytes);
    }
    g_object_unref(shot);
    return out;
}

bool letFramesPass(Gtk::Widget& widget, int count, std::chrono::milliseconds limit) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) {
        pumpUntil([] { return false; }, limit);
        return false;
    }
    int painted = 0;
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* n) { ++*n; }), &painted);
    // The clock ticks only while something asks it to; a quiet window would give no frames.
    gdk_frame_clock_begin_updating(clock);
    const bool came = pumpUntil([&] { return painted >= count && !loopHasReadyWork(); }, limit);
    gdk_frame_clock_end_updating(clock);
    g_signal_handler_disconnect(clock, handler);
    return came;
}

}  // namespace testing_support
