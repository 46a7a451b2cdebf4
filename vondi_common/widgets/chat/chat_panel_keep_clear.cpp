/*
 * Keeps a process-wide list of marked widgets and measures how much of a host's top or bottom edge
 * they cover. Mapping, unmapping, a changed allocation and destruction of a marked widget all emit
 * one shared signal. Listeners then call the two measuring functions again, which read the
 * widgets' current geometry rather than stored sizes.
 */
#include "vondi_common/widgets/chat/chat_panel_keep_clear.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vondi {

namespace {

struct Marked {
    GtkWidget* widget = nullptr;  // weak: cleared when the widget goes
    GdkRectangle last{0, 0, 0, 0};
};

// Entries sit behind unique_ptr so that their addresses hold while the vector grows: the weak
// pointer and the signal handlers keep a raw Marked*.
std::vector<std::unique_ptr<Marked>>& marked() {
    static std::vector<std::unique_ptr<Marked>> list;
    return list;
}

sigc::signal<void()>& changed() {
    static sigc::signal<void()> signal;
    return signal;
}

void announce() { changed().emit(); }

}  // namespace

void keepClearOfFloatingChatPanel(Gtk::Widget& widget) {
    auto entry = std::make_unique<Marked>();
    Marked* raw = entry.get();
    raw->widget = GTK_WIDGET(widget.gobj());
    g_object_add_weak_pointer(G_OBJECT(raw->widget), reinterpret_cast<gpointer*>(&raw->widget));
    marked().push_back(std::move(entry));
    widget.signal_map().connect(&announce);
    widget.signal_unmap().connect(&announce);
    widget.signal_size_allocate().connect([raw](Gtk::Allocation& allocation) {
        const GdkRectangle now{allocation.get_x(), allocation.get_y(), allocation.get_width(), allocation.get_height()};
        if (now.x == raw->last.x && now.y == raw->last.y && now.width == raw->last.width &&
            now.height == raw->last.height) {
            return;
        }
        // Stored before announcing, so a listener that causes another allocation with the same
        // rectangle stops at the check above.
        raw->last = now;
        announce();
    });
    g_signal_connect(raw->widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* gone = static_cast<Marked*>(data);
                         if (gone->widget) {
                             // The weak pointer must go before the entry does, or GObject would
                             // later write null into freed memory.
                             g_object_remove_weak_pointer(G_OBJECT(gone->widget),
                                                          reinterpret_cast<gpointer*>(&gone->widget));
                         }
                         std::erase_if(marked(), [gone](const auto& entry) { return entry.get() == gone; });
                         announce();
                     }),
                     raw);
}

namespace {

// The vertical extent, in host's coordinates, of each shown marked widget inside host.
template <typename Visit>
void forEachMarkedIn(GtkWidget* host, Visit visit) {
    for (const auto& entry : marked()) {
        GtkWidget* widget = entry->widget;
        // Mapped means really on screen, so a marked widget on a hidden page takes no room.
        if (!widget || !gtk_widget_get_mapped(widget) || !gtk_widget_is_ancestor(widget, host)) continue;
        int x = 0;
        int top = 0;
        if (!gtk_widget_translate_coordinates(widget, host, 0, 0, &x, &top)) continue;
        visit(top, top + gtk_widget_get_allocated_height(widget));
    }
}

}  // namespace

double floatingChatPanelKeepClearBottom(Gtk::Widget& host) {
    GtkWidget* hostWidget = GTK_WIDGET(host.gobj());
    const int hostHeight = gtk_widget_get_allocated_height(hostWidget);
    double kept = 0;
    forEachMarkedIn(hostWidget, [&](int top, int bottom) {
        // Only a strip along the bottom edge.
        if (bottom < hostHeight - 1 || top >= hostHeight) return;
        // In a host 600 high, a bar from 560 to 600 keeps 40. A widget starting above the host
        // counts from 0, so the result stays within the host's height.
        kept = std::max(kept, static_cast<double>(hostHeight - std::max(0, top)));
    });
    return kept;
}

double floatingChatPanelKeepClearTop(Gtk::Widget& host) {
    GtkWidget* hostWidget = GTK_WIDGET(host.gobj());
    const int hostHeight = gtk_widget_get_allocated_height(hostWidget);
    double kept = 0;
    forEachMarkedIn(hostWidget, [&](int top, int bottom) {
        // Only a strip along the top edge.
        if (top > 1 || bottom <= 0) return;
        // A bar from 0 to 48 keeps 48; one taller than the host is cut to the host's height.
        kept = std::max(kept, static_cast<double>(std::min(bottom, hostHeight)));
    });
    return kept;
}

// The signal lives until the program ends, so the caller must disconnect before what the callback
// captures goes away.
sigc::connection onFloatingChatPanelKeepClearChanged(std::function<void()> callback) {
    return changed().connect(std::move(callback));
}

}  // namespace vondi
