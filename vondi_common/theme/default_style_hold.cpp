#include "vondi_common/theme/default_style_hold.h"

#include <gtk/gtk.h>

namespace vondi {

namespace {

struct Hold {
    int depth = 0;
    GtkStyle* style = nullptr;
    GtkStyleContext* context = nullptr;
    gulong counter = 0;
    bool changed = false;
};

Hold& hold() {
    static Hold held;
    return held;
}

void noteChange(GtkStyleContext*, gpointer) { hold().changed = true; }

}  // namespace

void holdDefaultStyle() {
    Hold& h = hold();
    if (h.depth++ > 0) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    // Made with the first widget; without one there is nothing to hold.
    GtkStyle* style = gdk_screen_get_default() ? gtk_widget_get_default_style() : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (style == nullptr) return;
    GtkStyleContext* context = nullptr;
    g_object_get(style, "context", &context, nullptr);
    if (context == nullptr) return;
    h.style = style;
    g_object_ref(style);
    h.context = context;
    h.changed = false;
    // The style listens with itself as the handler's data.
    g_signal_handlers_block_matched(context, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, style);
    h.counter = g_signal_connect(context, "changed", G_CALLBACK(noteChange), nullptr);
}

void releaseDefaultStyle() {
    Hold& h = hold();
    if (h.depth == 0 || --h.depth > 0 || h.context == nullptr) return;
    g_signal_handler_disconnect(h.context, h.counter);
    g_signal_handlers_unblock_matched(h.context, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, h.style);
    // The context itself is current: only its listeners missed the changes.
    if (h.changed) g_signal_emit_by_name(h.context, "changed");
    g_object_unref(h.context);
    g_object_unref(h.style);
    h = Hold{};
}

}  // namespace vondi
