#pragma once

// What a row shows, written out to compare a row brought to new inputs in place with one built
// afresh: every widget's type, names, visibility, tooltip, what it is heard as and its size
// requests, and the pixels it draws.

#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "engine/ui/widget_signals.h"
#include "testing/loop.h"

#include <atk/atk.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quillory::row_description {

// Pumps until the window has laid out and drawn a frame asked for now: what was queued before is done.
inline bool drawAFrame(Gtk::Widget& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window.gobj());
    if (!clock) return false;
    int painted = 0;
    const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
    window.queue_draw();
    const bool done = testing_support::pumpUntil([&] { return painted > 0; });
    g_signal_handler_disconnect(clock, id);
    testing_support::pumpUntilIdle();
    return done;
}

inline std::string heard(AtkObject* atk) {
    if (!atk) return "-";
    std::string out;
    const char* name = atk_object_get_name(atk);
    out += std::string("'") + (name ? name : "") + "' " + atk_role_get_name(atk_object_get_role(atk));
    AtkStateSet* states = atk_object_ref_state_set(atk);
    for (int state = ATK_STATE_INVALID; state < ATK_STATE_LAST_DEFINED; ++state) {
        if (atk_state_set_contains_state(states, static_cast<AtkStateType>(state))) {
            out += std::string(" ") + atk_state_type_get_name(static_cast<AtkStateType>(state));
        }
    }
    g_object_unref(states);
    return out;
}

inline void describe(Gtk::Widget& widget, int depth, std::string& out) {
    GtkWidget* w = widget.gobj();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += G_OBJECT_TYPE_NAME(w);
    out += " #" + std::string(gtk_widget_get_name(w));
    if (const char* key = engine::ui::testKeyOf(widget)) out += " key=" + std::string(key);
    out += widget.get_visible() ? " visible" : " hidden";
    if (!widget.get_child_visible()) out += " child-hidden";
    if (!widget.get_sensitive()) out += " insensitive";
    out += " state=" + std::to_string(static_cast<int>(gtk_widget_get_state_flags(w) & ~GTK_STATE_FLAG_BACKDROP));
    if (widget.get_has_tooltip()) out += " tooltip='" + std::string(widget.get_tooltip_text()) + "'";
    if (widget.get_can_focus()) out += " focusable";
    int minimum = 0, natural = 0;
    widget.get_preferred_width(minimum, natural);
    out += " w=" + std::to_string(minimum) + "/" + std::to_string(natural);
    const int width = widget.get_allocated_width();
    widget.get_preferred_height_for_width(std::max(width, minimum), minimum, natural);
    out += " h=" + std::to_string(minimum) + "/" + std::to_string(natural);
    out += " at=" + std::to_string(widget.get_allocation().get_x()) + "," + std::to_string(width) + "x" +
           std::to_string(widget.get_allocated_height());
    out += " heard=" + heard(gtk_widget_get_accessible(w));
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        out += " text='" + std::string(label->get_label()) + "'";
        if (PangoAttrList* attrs = gtk_label_get_attributes(label->gobj())) {
            char* text = pango_attr_list_to_string(attrs);
            out += " attrs=" + std::string(text);
            g_free(text);
        }
        out += " ellipsize=" + std::to_string(static_cast<int>(label->get_ellipsize())) +
               " lines=" + std::to_string(label->get_lines()) + " wrap=" + std::to_string(label->get_line_wrap()) +
               " single=" + std::to_string(label->get_single_line_mode());
    }
    if (auto* check = dynamic_cast<LineItemCheckbox*>(&widget)) {
        out += " active=" + std::to_string(check->get_active()) + " inconsistent=" + std::to_string(check->get_inconsistent());
    }
    if (auto* toggle = dynamic_cast<LineItemChevronToggle*>(&widget)) {
        out += " expanded=" + std::to_string(toggle->expanded()) + " turns=" + std::to_string(toggle->turns());
    }
    if (auto* menu = dynamic_cast<LineItemActionMenu*>(&widget)) {
        out += std::string(" open=") + (menu->isOpen() ? "1" : "0") + " entries=";
        for (const LineItemMenuEntry& entry : menu->entries()) out += entry.value + ",";
    }
    if (auto* strip = dynamic_cast<LineItemPillStrip*>(&widget)) {
        for (const LineItemPillEntry& entry : strip->entries()) {
            out += " [" + entry.key + " '" + entry.look.text() + "' '" + entry.tooltip + "']";
        }
    }
    if (auto* pill = dynamic_cast<LineItemPill*>(&widget)) out += " pill='" + pill->pillSpec().text() + "'";
    if (auto* line = dynamic_cast<LineItemRowLine*>(&widget)) {
        for (int i = 0; i < line->paintedAccessibleCount(); ++i) {
            AtkObject* painted = line->paintedAccessible(i);
            out += "\n" + std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') + "painted " + heard(painted);
        }
        out += " focused-painted='" + line->focusedPainted() + "'";
    }
    out += "\n";
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) describe(*child, depth + 1, out);
    }
}

inline std::string describe(Gtk::Widget& root) {
    std::string out;
    describe(root, 0, out);
    return out;
}

// The pixels a shown widget draws at its allocation.
inline std::string pixels(Gtk::Widget& widget) {
    const int width = std::max(1, widget.get_allocated_width()), height = std::max(1, widget.get_allocated_height());
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    surface->flush();
    return std::string(reinterpret_cast<const char*>(surface->get_data()),
                       static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
}

// Empty when two shown widgets draw the same pixels; otherwise how far apart they are, so a
// failure tells a step of rounding from a different look.
inline std::string unlike(Gtk::Widget& a, Gtk::Widget& b) {
    const int width = std::max(1, a.get_allocated_width()), height = std::max(1, a.get_allocated_height());
    if (width != std::max(1, b.get_allocated_width()) || height != std::max(1, b.get_allocated_height())) {
        return "sizes differ";
    }
    const std::string one = pixels(a), other = pixels(b);
    if (one == other) return {};
    const std::size_t stride = one.size() / static_cast<std::size_t>(height);
    int differ = 0, firstX = -1, firstY = -1, step = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
            int most = 0;
            for (int c = 0; c < 4; ++c) {
                most = std::max(most, std::abs(static_cast<unsigned char>(one[at + c]) - static_cast<unsigned char>(other[at + c])));
            }
            if (most == 0) continue;
            if (differ++ == 0) firstX = x, firstY = y;
            step = std::max(step, most);
        }
    }
    return std::to_string(differ) + " of " + std::to_string(width * height) + " pixels differ, the first at (" +
           std::to_string(firstX) + ", " + std::to_string(firstY) + "), by at most " + std::to_string(step);
}

}  // namespace quillory::row_description
