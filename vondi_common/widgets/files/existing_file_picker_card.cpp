/*
 * Sizes a card to the window around context, packs the dialog into it and opens it as an entry on
 * the overlay layer. The layer is looked up first, since nothing is built without one. The caller
 * gets back the entry's id with a closure that closes that entry.
 */
#include "vondi_common/widgets/files/existing_file_picker_card.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace vondi {

ExistingFilePickerEntry openExistingFilePickerCard(Gtk::Widget& context, Gtk::Widget& dialog, int maxWidth,
                                                   double heightShare, const std::string& name,
                                                   std::function<void()> dismissed) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    // Leaves before dialog gets a parent, so showExistingFilePickerCard can still delete it on
    // seeing id 0.
    if (!layer) return {};
    int width = maxWidth, height = 560;
    if (auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
        int w = 0, h = 0;
        top->get_size(w, h);
        // With maxWidth 560, a window 500 wide gives 452 and one 300 wide gives 280; a maxWidth
        // below 280 still wins.
        if (w > 0) width = std::min(maxWidth, std::max(280, w - 48));
        if (h > 0) height = std::max(240, int(h * heightShare));
    }
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    card->set_name(name + "_card");
    setOwnStylesheet(*card, "existing_file_picker_card",
                     "box { " + boxDecorationCss(dec(context)->cardElevated()) + " }");
    card->set_size_request(width, height);
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->pack_start(dialog, true, true);
    card->show_all();
    const std::uint64_t id = layer->openEntry(context, *card, {.name = name}, std::move(dismissed));
    return {id, [layer, id] { layer->closeEntry(id); }};
}

}  // namespace vondi
