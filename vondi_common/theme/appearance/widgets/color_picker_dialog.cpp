/*
 * Asks for one colour in a modal dialog and reports the outcome through a callback. The wheel
 * writes each change into pending_, and the response handler hands over that value or none. The
 * constructor shows only the children, so the opener must still call show().
 */
#include "vondi_common/theme/appearance/widgets/color_picker_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <utility>

namespace vondi {

ColorPickerDialog::ColorPickerDialog(Gtk::Widget& opener, const std::string& title, const std::string& confirmLabel,
                                     std::uint32_t start, std::function<void(std::optional<std::uint32_t>)> done)
    : Gtk::Dialog(title),
      picker_(start, [this](std::uint32_t color) { pending_ = color; }),
      pending_(start),
      done_(std::move(done)) {
    if (auto* window = dynamic_cast<Gtk::Window*>(opener.get_toplevel()); window && window->get_is_toplevel()) {
        set_transient_for(*window);
    }
    set_modal(true);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Asks for the wheel's full height, so the scroll bar appears only when the dialog gets less.
    scroller->set_propagate_natural_height(true);
    picker_.set_halign(Gtk::ALIGN_CENTER);
    scroller->add(picker_);
    get_content_area()->pack_start(*scroller, true, true);
    get_content_area()->set_border_width(12);
    add_button("Cancel", Gtk::RESPONSE_CANCEL)->set_name("color_dialog_cancel");
    add_button(confirmLabel, Gtk::RESPONSE_OK)->set_name("color_dialog_confirm");
    signal_response().connect([this](int response) {
        // Emptying done_ before the call means a second response finds nothing to call.
        auto done = std::exchange(done_, nullptr);
        hide();
        if (!done) return;
        if (response == Gtk::RESPONSE_OK) {
            done(pending_);
        } else {
            done(std::nullopt);
        }
    });
    show_all_children();
}

}  // namespace vondi
