#include "testing/widgets.h"

#include "testing/loop.h"

#include <fmt/format.h>

#include <set>
#include <stdexcept>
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

void collect(GtkWidget* widget, std::vector<Gtk::Widget*>& out, std::set<GtkWidget*>& seen) {
    if (!seen.insert(widget).second) return;
    out.push_back(Glib::wrap(widget));
    for (GtkWidget* child : childrenOf(widget)) collect(child, out, seen);
    for (GtkWidget* popover : popoversOf(widget)) collect(popover, out, seen);
}

template <typename W>
W& require(Gtk::Widget& root, std::string_view name, const char* what) {
    for (Gtk::Widget* widget : findAllByName(root, name)) {
        if (auto* typed = dynamic_cast<W*>(widget)) return *typed;
    }
    throw std::logic_error(fmt::format("no {} named '{}'", what, name));
}

}  // namespace

std::vector<Gtk::Widget*> widgetTree(Gtk::Widget& root) {
    std::vector<Gtk::Widget*> widgets;
    std::set<GtkWidget*> seen;
    collect(root.gobj(), widgets, seen);
    return widgets;
}

Gtk::Widget* findByName(Gtk::Widget& root, std::string_view name) {
    for (Gtk::Widget* widget : widgetTree(root)) {
        if (widget->get_name().raw() == name) return widget;
    }
    return nullptr;
}

std::vector<Gtk::Widget*> findAllByName(Gtk::Widget& root, std::string_view name) {
    std::vector<Gtk::Widget*> found;
    for (Gtk::Widget* widget : widgetTree(root)) {
        if (widget->get_name().raw() == name) found.push_back(widget);
    }
    return found;
}

Gtk::Label* findLabelByText(Gtk::Widget& root, std::string_view text) {
    for (Gtk::Widget* widget : widgetTree(root)) {
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        if (label && label->get_text().raw() == text) return label;
    }
    return nullptr;
}

void click(Gtk::Button& button) {
    if (!button.is_sensitive()) {
        throw std::logic_error("button '" + std::string(button.get_name()) + "' is insensitive");
    }
    button.clicked();
}

void click(Gtk::Widget& root, std::string_view name) { click(require<Gtk::Button>(root, name, "button")); }

void tap(Gtk::Widget& widget) {
    GdkWindow* window = widget.get_window() ? widget.get_window()->gobj() : nullptr;
    if (!window) throw std::logic_error("widget '" + std::string(widget.get_name()) + "' has no window to tap");
    // The widget that owns the window gets the events first, then its ancestors
    // until one handles them, as the display's events travel (without the
    // grabs a display may hold, which tests do not want to depend on).
    // GTK drops button events for a window that is not viewable yet (a new
    // window the display has not mapped).
    if (!pumpUntil([window] { return gdk_window_is_viewable(window); }, std::chrono::seconds(2))) {
        throw std::logic_error("widget '" + std::string(widget.get_name()) + "' is not viewable");
    }
    gpointer owner = nullptr;
    gdk_window_get_user_data(window, &owner);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    // The press may rebuild the widget (and so end its window): then there is nothing to release.
    g_object_ref(window);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        if (gdk_window_is_destroyed(window)) break;
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.button = 1;
        event->button.x = gdk_window_get_width(window) / 2.0;
        event->button.y = gdk_window_get_height(window) / 2.0;
        event->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        for (auto* target = static_cast<GtkWidget*>(owner); target; target = gtk_widget_get_parent(target)) {
            if (gtk_widget_event(target, event)) break;
        }
        gdk_event_free(event);
    }
    g_object_unref(window);
}

void typeInto(Gtk::Entry& entry, std::string_view text) {
    if (!entry.is_sensitive() || !entry.get_editable()) {
        throw std::logic_error("entry '" + std::string(entry.get_name()) + "' does not accept typing");
    }
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        throw std::invalid_argument("typed text is not valid UTF-8");
    }
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* next = g_utf8_next_char(p);
        int position = entry.get_position();
        entry.insert_text(Glib::ustring(p, next), static_cast<int>(next - p), position);
        entry.set_position(position);
        p = next;
    }
}

void typeInto(Gtk::Widget& root, std::string_view name, std::string_view text) {
    typeInto(require<Gtk::Entry>(root, name, "entry"), text);
}

}  // namespace testing_support
