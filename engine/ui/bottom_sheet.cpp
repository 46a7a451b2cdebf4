/*
 * Builds the sheet's widgets around the caller's content and opens them as an entry of the overlay
 * layer found above the opener. The layer then runs the dismissed callback, while the returned
 * function closes that same entry by its id. An empty function means nothing was opened and the
 * content has no parent, so the caller still has to dispose of it.
 */
#include "engine/ui/bottom_sheet.h"

#include "engine/ui/overlay_layer.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace engine::ui {

namespace detail {

// Content that got a parent belongs to that parent, so only content never placed is deleted.
void discardUnshown(Gtk::Widget& content) {
    if (!content.get_parent()) delete &content;
}

std::function<void()> openBottomSheet(Gtk::Widget& opener, Gtk::Widget& content, const ModalBottomSheetOptions& options,
                                      std::function<void()> dismissed) {
    OverlayLayer* layer = OverlayLayer::of(opener);
    if (!layer) return {};
    auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    sheet->set_name(options.name);
    sheet->get_style_context()->add_class("engine-bottom-sheet");
    const int width = layer->get_allocated_width();
    const int height = layer->get_allocated_height();
    // GTK reports a width of 1 before the first allocation, so maxWidth is used then. A 400 wide
    // layer with a maxWidth of 640 gives 400.
    sheet->set_size_request(std::min(options.maxWidth, width > 1 ? width : options.maxWidth), -1);
    if (options.showDragHandle) {
        auto* handle = Gtk::make_managed<Gtk::EventBox>();
        handle->set_name(options.name + "-handle");
        handle->get_style_context()->add_class("engine-bottom-sheet-handle");
        handle->set_size_request(32, 4);
        handle->set_halign(Gtk::ALIGN_CENTER);
        handle->set_margin_top(16);
        handle->set_margin_bottom(8);
        sheet->pack_start(*handle, false, false);
    }
    if (options.contentScrolls) {
        sheet->pack_start(content, true, true);
    } else {
        // The content scrolls inside the height cap rather than pushing the sheet off the window.
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_name(options.name + "-scroller");
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        if (height > 1) {
            const double fraction = std::clamp(options.maxHeightFraction, 0.0, 1.0);
            // The handle takes 16 + 4 + 8 = 28 of the height. An 800 high layer at 9/16 gives 450,
            // leaving 422 for the content.
            const int handleHeight = options.showDragHandle ? 28 : 0;
            scroller->set_max_content_height(std::max(1, static_cast<int>(height * fraction) - handleHeight));
        }
        scroller->add(content);
        sheet->pack_start(*scroller, true, true);
    }
    OverlayEntryOptions entry;
    entry.name = options.name + "-entry";
    entry.contentStaysSensitive = options.contentStaysSensitive;
    const std::uint64_t id = layer->openEntry(opener, *sheet, entry, dismissed);
    // The layer centres its entries; a sheet sits at the foot of the window.
    if (Gtk::Widget* holder = sheet->get_parent()) {
        holder->set_valign(Gtk::ALIGN_END);
        holder->set_halign(Gtk::ALIGN_CENTER);
    }
    sheet->show_all();
    // Dismissed runs when the layer goes, and the caller drops this then.
    return [layer, id] { layer->closeEntry(id); };
}

}  // namespace detail

}  // namespace engine::ui
