/*
 * Shows a colour picker card in the overlay layer found from the opener and reports a single
 * result through a callback. One shared state object carries the layer, the entry number, the
 * latest picked colour and the callback, and every way out of the dialog ends in its finish
 * method. Moving the wheel only updates the pending colour, so the caller hears nothing until
 * Select hands that colour over.
 */
#include "app/core/appearance/choose_color_dialog.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/appearance/widgets/hue_wheel_picker.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <utility>

namespace quillory {

namespace {

constexpr int kPickerWidth = 280;

// Held by shared_ptr because showChooseColorDialog returns while the dialog is still open; the
// button handlers and the layer's callback keep it alive.
struct ColorDialogState {
    engine::ui::OverlayLayer* layer = nullptr;
    std::uint64_t entry = 0;
    std::uint32_t pending = 0;
    std::function<void(std::optional<std::uint32_t>)> done;

    // The first outcome wins; the entry closes before done runs.
    void finish(std::optional<std::uint32_t> result, bool closeEntry) {
        // Emptying done first makes a repeated call harmless: if closing the entry runs the
        // callback given to openEntry, that nested finish finds nothing left to call.
        auto callback = std::exchange(done, nullptr);
        if (closeEntry && layer) layer->closeEntry(entry);
        if (callback) callback(result);
    }
};

}  // namespace

void showChooseColorDialog(Gtk::Widget& opener, std::uint32_t start,
                           std::function<void(std::optional<std::uint32_t>)> done) {
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) {
        if (done) done(std::nullopt);
        return;
    }
    auto state = std::make_shared<ColorDialogState>();
    state->layer = layer;
    state->pending = start;
    state->done = std::move(done);

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    auto* title = vondi::appearance::makeText("Choose Color", "titleLarge", 600);
    title->set_name("choose_color_title");
    body->pack_start(*title, false, false);

    // Only the picker scrolls when height is short; the title and the buttons are packed outside
    // the scroller and stay in view.
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("choose_color_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    // The weak pointer keeps the picker from prolonging the state's life, and a colour reported
    // after the state is gone is dropped.
    auto* picker = Gtk::manage(new vondi::HueWheelPicker(
        start, [weak = std::weak_ptr<ColorDialogState>(state)](std::uint32_t color) {
            if (auto s = weak.lock()) s->pending = color;
        },
        kPickerWidth));
    picker->set_name("choose_color_picker");
    picker->set_halign(Gtk::ALIGN_CENTER);
    scroller->add(*picker);
    body->pack_start(*scroller, true, true);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("choose_color_cancel");
    cancel->get_style_context()->add_class("flat");
    cancel->signal_clicked().connect([state] { state->finish(std::nullopt, true); });
    auto* select = Gtk::manage(new Gtk::Button("Select"));
    select->set_name("choose_color_select");
    select->get_style_context()->add_class("filled");
    select->signal_clicked().connect([state] { state->finish(state->pending, true); });
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*select, false, false);
    body->pack_start(*actions, false, false);

    auto* card = Gtk::manage(new vondi::AppCard(
        *body, {.padding = vondi::EdgeInsets::all(24), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    card->set_name("choose_color_card");
    card->show_all();
    // The callback passes false because the layer is already closing the entry, whereas the
    // buttons pass true to have it closed.
    state->entry = layer->openEntry(opener, *card, {.name = "choose_color_dialog"},
                                    [state] { state->finish(std::nullopt, false); });
}

}  // namespace quillory
