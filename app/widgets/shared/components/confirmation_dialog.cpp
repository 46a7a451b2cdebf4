#include "app/widgets/shared/components/confirmation_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <utility>

namespace quillory {

engine::Future<std::optional<bool>> ConfirmationDialog::show(Gtk::Widget& context, Options options) {
    using Complete = std::function<void(std::optional<bool>)>;
    return vondi::showOverlayDialog<bool>(
        context,
        [&options](Complete complete) -> Gtk::Widget* {
            // Titles and messages may carry names from records: plain text only.
            Gtk::Box* card = dialogCard("confirmation_dialog", options.title, 400);
            auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            Gtk::Widget* icon = Glib::wrap(vondi::materialIcon(options.icon, 24));
            icon->set_name("confirmation_dialog_icon");
            vondi::applyThemeRole(icon->gobj(), vondi::ThemeRole::error);
            titleRow->pack_start(*Gtk::manage(icon), false, false);
            for (Gtk::Widget* child : card->get_children()) {
                if (child->get_name() != "confirmation_dialog_title") continue;
                // The card's title moves into the row beside the icon.
                child->reference();
                card->remove(*child);
                titleRow->pack_start(*child, true, true);
                child->unreference();
                vondi::setOwnStylesheet(*child, "confirmation-title", "label { font-size: 18px; font-weight: bold; }");
            }
            card->pack_start(*titleRow, false, false);
            card->reorder_child(*titleRow, 0);
            Gtk::Label* message = dialogCardLine(*card, "confirmation_dialog_message", options.message);
            message->set_use_markup(false);

            Gtk::Box* actions = dialogCardActions(*card);
            dialogCardButton(*actions, "confirmation_dialog_cancel", options.cancelLabel)
                ->signal_clicked()
                .connect([complete] { complete(false); });
            auto* confirm = Gtk::manage(new Gtk::Button(options.confirmLabel));
            confirm->set_name("confirmation_dialog_confirm");
            vondi::setOwnStylesheet(*confirm, "confirmation-confirm",
                                    "button { background-image: none; border: none; border-radius: 20px;"
                                    " padding: 6px 18px; box-shadow: none; }");
            vondi::applyThemeRole(GTK_WIDGET(confirm->gobj()), vondi::ThemeRole::errorFill);
            confirm->signal_clicked().connect([complete] { complete(true); });
            actions->pack_start(*confirm, false, false);
            card->show_all();
            return card;
        },
        {.barrierDismissible = true, .name = "confirmation_overlay"});
}

}  // namespace quillory
