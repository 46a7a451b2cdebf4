#include "vondi_common/widgets/workbench/workbench_shortcuts.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/widgets/workbench/workbench_keyboard.h"
#include "vondi_common/widgets/workbench/workbench_tab_switcher.h"

namespace vondi {

namespace {

gboolean shortcutsKeyHook(GtkWidget*, GdkEventKey* event, gpointer self) {
    return static_cast<WorkbenchShortcuts*>(self)->handleKey(*event) ? TRUE : FALSE;
}

}  // namespace

WorkbenchShortcuts::WorkbenchShortcuts(Gtk::Widget& child, WorkbenchShortcutActions actions, bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), actions_(std::move(actions)), enabled_(enabled) {
    pack_start(child, true, true);
    hierarchy_ = signal_hierarchy_changed().connect([this](Gtk::Widget*) { followToplevel(); });
    followToplevel();
}

WorkbenchShortcuts::~WorkbenchShortcuts() {
    hierarchy_.disconnect();
    unhook();
}

void WorkbenchShortcuts::unhook() {
    if (!hookedWindow_) return;
    g_signal_handler_disconnect(hookedWindow_, pressHandler_);
    g_object_remove_weak_pointer(G_OBJECT(hookedWindow_), reinterpret_cast<gpointer*>(&hookedWindow_));
    hookedWindow_ = nullptr;
}

void WorkbenchShortcuts::followToplevel() {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(gobj()));
    GtkWidget* target = GTK_IS_WINDOW(toplevel) ? toplevel : nullptr;
    if (target == hookedWindow_) return;
    unhook();
    if (!target) return;
    // The record of held keys is fed first, so this hook sees it up to date.
    WorkbenchKeyboard::follow(target);
    hookedWindow_ = target;
    g_object_add_weak_pointer(G_OBJECT(hookedWindow_), reinterpret_cast<gpointer*>(&hookedWindow_));
    pressHandler_ = g_signal_connect(hookedWindow_, "key-press-event", G_CALLBACK(shortcutsKeyHook), this);
}

bool WorkbenchShortcuts::live() const {
    if (!enabled_ || !hookedWindow_) return false;
    // Mapped: not on a background page or an inactive tab, and on its
    // navigator's top page (the pages below are not mapped).
    if (!get_mapped() || !is_sensitive()) return false;
    // An open dialog above the workbench, or the tab switcher.
    if (auto* layer = engine::ui::OverlayLayer::of(const_cast<WorkbenchShortcuts&>(*this))) {
        if (layer->openDialogs() > 0) return false;
    }
    return !workbenchTabSwitcherOpen();
}

bool WorkbenchShortcuts::isSwitcherKey(const GdkEventKey& event) {
    if (event.type != GDK_KEY_PRESS) return false;
    const auto held = WorkbenchKeyboard::modifiers();
    if (held.meta || !held.control || held.alt) return false;
    return event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab || event.keyval == GDK_KEY_KP_Tab;
}

bool WorkbenchShortcuts::handleKey(const GdkEventKey& event) {
    if (event.type != GDK_KEY_PRESS) return false;
    if (!live()) return false;
    const auto held = WorkbenchKeyboard::modifiers();
    const bool repeat = WorkbenchKeyboard::isRepeat(event);
    const guint position = WorkbenchKeyboard::positionSymbol(event);

    if (position >= GDK_KEY_F1 && position <= GDK_KEY_F12) {
        if (position > GDK_KEY_F10 || !held.none() || repeat) return false;
        if (actions_.onSelectIndex) actions_.onSelectIndex(static_cast<int>(position - GDK_KEY_F1));
        return true;
    }
    const bool controlOnly = held.control && !held.alt && !held.meta && !held.shift;
    if (controlOnly && (position == GDK_KEY_Left || position == GDK_KEY_Right)) {
        // Repeats count: holding the keys keeps stepping.
        if (actions_.onStep) actions_.onStep(position == GDK_KEY_Left ? -1 : +1);
        return true;
    }
    // Only a fresh press: a held W repeating while Control stays down closes nothing more.
    if (controlOnly && !repeat && gdk_keyval_to_lower(event.keyval) == GDK_KEY_w) {
        if (actions_.onCloseFocused) actions_.onCloseFocused();
        return true;
    }
    if (actions_.onSwitcher && !repeat && isSwitcherKey(event)) {
        actions_.onSwitcher(held.shift);
        return true;
    }
    return false;
}

}  // namespace vondi
