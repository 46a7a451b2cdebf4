/*
 * Attaches callbacks, names, flags and input windows to GTK widgets from outside, without
 * subclassing them. Work that runs later, when a subscription ends or an idle turn comes, holds
 * its widget through a GWeakRef and so finds null once the widget is gone. Strings and lists
 * stored as object data belong to the widget and are freed with it.
 */
#include "engine/ui/widget_signals.h"
#include "engine/ui/drawn_text.h"

#include <glibmm/main.h>
#include <gtkmm/container.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui {

Subscription onWidgetDestroy(Gtk::Widget& widget, std::function<void()> callback) {
    // The signal connection owns this heap copy: the destroy notify passed below deletes it once
    // the handler's closure is finalized, whether through a disconnect or the widget's end.
    auto* hook = new std::function<void()>(std::move(callback));
    gulong id = g_signal_connect_data(
        widget.gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto& fn = *static_cast<std::function<void()>*>(data);
            if (fn) {
                // GTK may emit "destroy" more than once for a widget. Moving the callback out and
                // emptying the stored one before the call makes a second or nested emission find
                // nothing to run.
                auto call = std::move(fn);
                fn = nullptr;
                call();
            }
        }),
        hook, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    // A GWeakRef is registered by its address and must be cleared before its memory goes, so it
    // lives on the heap behind a deleter that does both, and copies of the lambda share it.
    std::shared_ptr<GWeakRef> weak(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    g_weak_ref_init(weak.get(), widget.gobj());
    return Subscription([weak, id] {
        if (gpointer object = g_weak_ref_get(weak.get())) {
            // The object can outlive its handlers, which go when it is disposed, and disconnecting
            // an id that is already gone makes GLib print a warning.
            if (g_signal_handler_is_connected(object, id)) g_signal_handler_disconnect(object, id);
            g_object_unref(object);
        }
    });
}

void destroyOnIdle(Gtk::Widget& widget, DestroyOnIdleOptions options) {
    // With unlessAdopted the widget stays in its parent, so one that nobody moved by the idle turn
    // still has a parent and is kept. Without it, the widget is deleted even if it was given a new
    // parent in between.
    if (auto* parent = widget.get_parent(); parent && !options.unlessAdopted) parent->remove(widget);
    std::shared_ptr<GWeakRef> weak(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    g_weak_ref_init(weak.get(), widget.gobj());
    Glib::signal_idle().connect_once([weak, options] {
        gpointer object = g_weak_ref_get(weak.get());
        if (!object) return;
        Gtk::Widget* gone = Glib::wrap(GTK_WIDGET(object));
        // g_weak_ref_get returned a strong reference; it is given back here so that both the early
        // return and the delete leave none behind.
        g_object_unref(object);
        if (options.unlessAdopted && gone->get_parent()) return;
        delete gone;
    });
}

void destroyChildrenOnIdle(Gtk::Container& container) {
    // get_children() returns a separate vector, so removing each child from the container does not
    // disturb the loop.
    for (Gtk::Widget* child : container.get_children()) destroyOnIdle(*child);
}

void queueResizeAfterChildChange(Gtk::Widget& widget) {
    // The measured sizes are discarded; the call is made for its effect on the pending request.
    int minimum = 0, natural = 0;
    widget.get_preferred_height(minimum, natural);
    widget.queue_resize();
}

namespace {
// Each string is the name of a slot in the widget's object data, so a setter and its getter must
// use the same constant.
constexpr const char* kTestKeyData = "engine-ui-test-key";
constexpr const char* kKeptRowData = "engine-ui-kept-row";
constexpr const char* kDrawnTextData = "engine-ui-drawn-text";
// The keys addTestKey gave beyond the first.
constexpr const char* kMoreTestKeysData = "engine-ui-more-test-keys";
}

void setDrawnText(Gtk::Widget& widget, const std::string& text) {
    // Stores a copy; setting again frees the previous string, so a pointer got from drawnTextOf
    // holds only until the next set or the widget's end.
    g_object_set_data_full(G_OBJECT(widget.gobj()), kDrawnTextData, g_strdup(text.c_str()), g_free);
}

const char* drawnTextOf(const Gtk::Widget& widget) {
    return static_cast<const char*>(g_object_get_data(G_OBJECT(const_cast<Gtk::Widget&>(widget).gobj()), kDrawnTextData));
}

void setKeptRow(Gtk::Widget& widget, bool kept) {
    // The flag is the mere presence of a non-null pointer: storing null removes the entry, which
    // isKeptRow reads as false.
    g_object_set_data(G_OBJECT(widget.gobj()), kKeptRowData, kept ? GINT_TO_POINTER(1) : nullptr);
}

bool isKeptRow(const Gtk::Widget& widget) {
    return g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kKeptRowData) != nullptr;
}

void setTestKey(Gtk::Widget& widget, const std::string& key) {
    // Replaces the first key alone; keys in the further list stay.
    g_object_set_data_full(G_OBJECT(widget.gobj()), kTestKeyData, g_strdup(key.c_str()), g_free);
}

const char* testKeyOf(const Gtk::Widget& widget) {
    return static_cast<const char*>(g_object_get_data(G_OBJECT(const_cast<Gtk::Widget&>(widget).gobj()), kTestKeyData));
}

void addTestKey(Gtk::Widget& widget, const std::string& key) {
    if (!testKeyOf(widget)) {
        setTestKey(widget, key);
        return;
    }
    GObject* object = G_OBJECT(widget.gobj());
    auto* more = static_cast<std::vector<std::string>*>(g_object_get_data(object, kMoreTestKeysData));
    if (!more) {
        more = new std::vector<std::string>;
        g_object_set_data_full(object, kMoreTestKeysData, more,
                               [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
    }
    // Duplicates are not looked for, so adding a key twice lists it twice.
    more->push_back(key);
}

void replaceTestKey(Gtk::Widget& widget, const std::string& from, const std::string& key) {
    // The first key is tried before the further ones, and one match at most is replaced. With
    // first key "a" and further keys "b" and "c", replacing "b" by "d" leaves "a", "d", "c";
    // replacing "x" by "d" appends "d".
    if (const char* first = testKeyOf(widget); first && from == first) {
        setTestKey(widget, key);
        return;
    }
    auto* more = static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(widget.gobj()), kMoreTestKeysData));
    if (more) {
        if (auto at = std::find(more->begin(), more->end(), from); at != more->end()) {
            *at = key;
            return;
        }
    }
    addTestKey(widget, key);
}

bool hasTestKey(const Gtk::Widget& widget, std::string_view key) {
    if (const char* first = testKeyOf(widget); first && key == first) return true;
    GObject* object = G_OBJECT(const_cast<Gtk::Widget&>(widget).gobj());
    const auto* more = static_cast<const std::vector<std::string>*>(g_object_get_data(object, kMoreTestKeysData));
    return more && std::find(more->begin(), more->end(), key) != more->end();
}

GdkWindow* inputOnlyWindow(Gtk::Widget& widget, int x, int y, int width, int height, int extraEvents,
                           GdkCursor* cursor) {
    GtkWidget* own = widget.gobj();
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.x = x;
    attributes.y = y;
    // A width or height of 0 or less becomes 1.
    attributes.width = std::max(1, width);
    attributes.height = std::max(1, height);
    attributes.event_mask = gtk_widget_get_events(own) | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_POINTER_MOTION_MASK | GDK_BUTTON_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                            GDK_LEAVE_NOTIFY_MASK | extraEvents;
    attributes.cursor = cursor;
    // GDK reads the position and cursor from the attributes only when their mask bits are set. The
    // new window starts hidden and takes no input until the caller shows it.
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(own), &attributes,
                                       GDK_WA_X | GDK_WA_Y | (cursor ? GDK_WA_CURSOR : 0));
    // Registration makes GTK deliver this window's events to the widget.
    gtk_widget_register_window(own, window);
    return window;
}

}  // namespace engine::ui
