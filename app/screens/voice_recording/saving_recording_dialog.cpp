/*
 * Assembles the saving notice as a vertical card with a title, a spinner that is already turning
 * and a wrapped message. It has no buttons and no state, so whoever shows it also has to take it
 * away.
 */
#include "app/screens/voice_recording/saving_recording_dialog.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace quillory {

SavingRecordingDialog::SavingRecordingDialog() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    set_name("saving_recording_dialog");
    set_size_request(320, -1);
    // A card of its own: the layer gives entries only the barrier.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".saving-recording-dialog { background-color: @theme_base_color; border-radius: 12px; padding: 24px; }");
    // A provider added to one style context styles that widget alone, not its children, so the
    // rule can only dress the card itself.
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    get_style_context()->add_class("saving-recording-dialog");
    auto* title = Gtk::make_managed<Gtk::Label>("Saving recording");
    title->set_name("saving_recording_dialog_title");
    title->get_style_context()->add_class("title");
    auto* ring = Gtk::make_managed<Gtk::Spinner>();
    ring->set_name("saving_recording_dialog_ring");
    ring->set_size_request(32, 32);
    ring->start();
    auto* body = Gtk::make_managed<Gtk::Label>(
        "Please keep the app open until this finishes. Your audio is already safe on this device, but closing the "
        "app now can interrupt the upload.");
    body->set_name("saving_recording_dialog_message");
    body->set_line_wrap(true);
    // Limits the natural width of the wrapping label, which could otherwise ask for one long line
    // and stretch the card.
    body->set_max_width_chars(40);
    body->set_justify(Gtk::JUSTIFY_CENTER);
    pack_start(*title, false, false);
    pack_start(*ring, false, false);
    pack_start(*body, false, false);
    show_all();
}

}  // namespace quillory
