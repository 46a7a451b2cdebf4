#include "app/widgets/shared/components/damage_details_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>
#include <memory>
#include <optional>

namespace quillory {

Gtk::Widget* DamageDetailsDialog::build(Options options, std::function<void()> close) {
    auto* card = dialogCard("damage_details_dialog", options.title);
    dialogCardLine(*card, "damage_details_type", "Type: " + options.type);
    dialogCardLine(*card, "damage_details_severity", "Severity: " + options.severity);
    dialogCardLine(*card, "damage_details_confidence",
                   fmt::format("Confidence: {:.0f}%", std::round(options.confidence * 100)));
    if (!options.description.empty()) dialogCardLine(*card, "damage_details_description", options.description);
    auto* heading = dialogCardLine(*card, "damage_details_related", "Related line items");
    heading->set_margin_top(8);
    std::vector<Gtk::Label*> costs;
    for (std::size_t i = 0; i < options.rows.size(); ++i) {
        const auto& row = options.rows[i];
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        line->set_name("damage_details_row_" + std::to_string(i));
        auto* text = Gtk::manage(new Gtk::Label(std::to_string(row.position + 1) + ". " + row.description));
        text->set_name("damage_details_row_text");
        text->set_xalign(0);
        text->set_line_wrap(true);
        line->pack_start(*text, true, true);
        auto* cost = Gtk::manage(new Gtk::Label());
        cost->set_name("damage_details_row_cost");
        line->pack_end(*cost, false, false);
        costs.push_back(cost);
        card->pack_start(*line, false, false);
    }
    if (options.rows.empty()) dialogCardLine(*card, "damage_details_none", "No related line items");
    // The symbol is known once the card sits in its currency scope.
    card->signal_realize().connect([card, costs, rows = options.rows] {
        const std::string symbol = vondi::currencySymbol(*card);
        for (std::size_t i = 0; i < costs.size(); ++i) costs[i]->set_text(fmt::format("{}{:.2f}", symbol, rows[i].cost));
    });
    auto* actions = dialogCardActions(*card);
    dialogCardButton(*actions, "damage_details_close", "Close")->signal_clicked().connect([close] { close(); });
    card->show_all();
    return card;
}

engine::Future<void> DamageDetailsDialog::show(Gtk::Widget& context, Options options) {
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            std::function<Gtk::Widget*()> builder = [&options, complete] {
                return build(std::move(options), [complete] { complete(std::nullopt); });
            };
            return vondi::CurrencyScope::wrapRoute(context, builder)();
        },
        {.barrierDismissible = true, .name = "damage_details_overlay"});
}

}  // namespace quillory
