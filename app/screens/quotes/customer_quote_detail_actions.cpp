#include "app/screens/quotes/customer_quote_detail_screen.h"

#include <gtkmm.h>

namespace quillory {

Gtk::Widget* CustomerQuoteDetailScreen::buildActionsCard() {
    // The invoice, reminder, revision and cancel actions come here; until then it takes no room.
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    actions->set_name("customer-quote-actions-card");
    actions->set_no_show_all(true);
    return actions;
}

}  // namespace quillory
