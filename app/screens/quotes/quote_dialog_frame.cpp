/*
 * Opens dialogs on the overlay layer with their own rules for closing, and builds labels that show
 * text literally. Barrier taps and Escape share one guarded path, while the function handed back
 * to the caller skips the guard and closes the entry by its id.
 */
#include "app/screens/quotes/quote_dialog_frame.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <memory>

namespace quillory::quote_dialogs {

std::function<void()> openGuardedEntry(Gtk::Widget& context, Gtk::Widget& content, const std::string& name,
                                       std::function<bool()> mayDismiss, std::function<void()> dismissed) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) return {};
    // The layer's own barrier handling cannot be refused, so the barrier is
    // made inert and the dialog answers its taps and Escape itself.
    const std::uint64_t id =
        layer->openEntry(context, content, {.name = name, .barrierDismissible = false}, dismissed);
    // An empty mayDismiss lets each attempt through. closeEntry comes first, so dismissed runs
    // after the entry has been told to close.
    auto dismiss = [layer, id, mayDismiss = std::move(mayDismiss), dismissed = std::move(dismissed)] {
        if (mayDismiss && !mayDismiss()) return;
        layer->closeEntry(id);
        if (dismissed) dismissed();
    };
    // The scrim is found as the grandparent of content, so this must follow openEntry, which gives
    // content its parents. With any other nesting, neither handler is connected.
    Gtk::Widget* holder = content.get_parent();
    if (auto* scrim = holder ? dynamic_cast<Gtk::EventBox*>(holder->get_parent()) : nullptr) {
        scrim->signal_button_press_event().connect(
            [dismiss](GdkEventButton*) {
                dismiss();
                return true;
            },
            false);
        scrim->signal_key_press_event().connect(
            [dismiss](GdkEventKey* key) {
                // Other keys pass on to further handlers; Escape is consumed even when mayDismiss
                // refuses.
                if (key->keyval != GDK_KEY_Escape) return false;
                dismiss();
                return true;
            },
            false);
    }
    return [layer, id] { layer->closeEntry(id); };
}

Gtk::Label* plainLabel(const std::string& text, const std::string& name, const vondi::TextStyle& style,
                       unsigned colour) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    vondi::setLabelTextStyle(*label, style, colour);
    return label;
}

}  // namespace quillory::quote_dialogs
