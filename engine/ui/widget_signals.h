#pragma once

#include "engine/async/subscription.h"

#include <functional>
#include <string>
#include <string_view>

typedef struct _GdkCursor GdkCursor;
typedef struct _GdkWindow GdkWindow;

namespace Gtk {
class Container;
class Widget;
}

namespace engine::ui {

// Calls back when GTK destroys widget (its "destroy" signal), which for a
// managed widget comes before its C++ object and members go. The
// subscription disconnects; it is safe to end after the widget is gone.
Subscription onWidgetDestroy(Gtk::Widget& widget, std::function<void()> callback);

struct DestroyOnIdleOptions {
    // Left where it is now, and kept if it has a parent again by the idle turn.
    bool unlessAdopted = false;
};

// Takes widget out of its parent now and destroys it on the next idle turn,
// for a plain widget (no view) dropped from inside its own (or a child's)
// signal handler; nothing happens if it was destroyed some other way first.
// A view, or a managed subtree whose root is one, needs none of this: removed
// (or replaced) and held by nobody, it goes by itself at the idle turn, its
// scopes ended first (engine/ui/view.h). A plain managed widget that is only
// removed stays alive.
void destroyOnIdle(Gtk::Widget& widget, DestroyOnIdleOptions options = {});

// destroyOnIdle for every child of container.
void destroyChildrenOnIdle(Gtk::Container& container);

// Call after swapping a widget's children. GTK 3 drops a resize request from a
// widget whose earlier request is still pending, and its parent may have
// measured in between: the parent would keep the old child's size (a height
// measured at another width, or "no height for width" at all). Measuring first
// settles the pending request, so this one reaches the parents.
void queueResizeAfterChildChange(Gtk::Widget& widget);

// A name tests find the widget by (testing/widgets.h's finders match it as
// they match widget names). Unlike a widget name it is not the widget's style
// node id, so widgets built side by side in every row of a list share one
// computed style instead of each computing its own.
void setTestKey(Gtk::Widget& widget, const std::string& key);
// One more key tests find the widget by, beside the one setTestKey gives (which it
// becomes when there is none): a widget that is two things to tests, both found.
void addTestKey(Gtk::Widget& widget, const std::string& key);
// Puts key in the place of the test key from (added when the widget has no such key).
void replaceTestKey(Gtk::Widget& widget, const std::string& from, const std::string& key);
// The key set (the first, when there are more), or null.
const char* testKeyOf(const Gtk::Widget& widget);
// Whether any of the widget's test keys is key.
bool hasTestKey(const Gtk::Widget& widget, std::string_view key);
// A row a list let go but keeps built, hidden, for a later row to take over: it shows no row,
// so tests find nothing in it (testing/widgets.h's walk passes it by).
void setKeptRow(Gtk::Widget& widget, bool kept);
bool isKeptRow(const Gtk::Widget& widget);

// An input-only child of the widget's parent window over (x, y, width, height), in the
// parent window's coordinates, at least 1 x 1; it takes the widget's events, presses,
// motion and crossings (and extraEvents), shows cursor when given, and is registered
// to the widget. The caller destroys it (gdk_window_destroy) before the widget unrealizes.
GdkWindow* inputOnlyWindow(Gtk::Widget& widget, int x, int y, int width, int height, int extraEvents = 0,
                           GdkCursor* cursor = nullptr);

}  // namespace engine::ui
