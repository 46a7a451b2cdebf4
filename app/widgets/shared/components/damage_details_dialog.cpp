#include "app/widgets/shared/components/damage_details_dialog.h"

#include "app/widgets/markdown/app_markdown_body.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "app/widgets/shared/components/photo_dialog_rules.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quillory {

namespace {

constexpr int kDamageDetailsWidth = 450;

Gtk::Widget* factColumn(const vondi::AppThemeData& theme, const std::string& id, const std::string& label,
                        const std::string& value) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->pack_start(*dialogCardText("damage_details_" + id + "_label", label, dialogCardSize(theme.textTheme.labelSmall, 11),
                                       PANGO_WEIGHT_NORMAL, theme.colorScheme.onSurfaceVariant),
                       false, false);
    auto* text = dialogCardText("damage_details_" + id, value, dialogCardSize(theme.textTheme.bodyMedium, 14), PANGO_WEIGHT_BOLD,
                                theme.colorScheme.onSurface);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_lines(1);
    // The column's width, not the text's: a long value is cut, not the column widened.
    text->set_max_width_chars(1);
    text->set_halign(Gtk::ALIGN_FILL);
    text->set_hexpand(true);
    column->pack_start(*text, false, false);
    return column;
}

Gtk::Widget* description(const vondi::AppThemeData& theme, const std::string& source) {
    const vondi::TextStyle p = theme.textTheme.bodyMedium.withColor(theme.colorScheme.onSurface);
    AppMarkdownBodyArgs args;
    args.data = source;
    args.styleSheet.p = p;
    // Bold and italic keep the body size.
    args.styleSheet.strong = p.withWeight(700);
    args.styleSheet.em = p;
    args.styleSheet.a = p.withColor(theme.colorScheme.primary);
    args.styleSheet.code = p;
    args.styleSheet.code.fontFamily = "monospace";
    args.styleSheet.listBullet = p;
    args.styleSheet.headings = {p.withWeight(700)};
    args.styleSheet.blockSpacing = 6;
    args.styleSheet.listIndent = 16;
    auto* body = makeAppMarkdownBody(std::move(args));
    body->set_name("damage_details_description");
    return body;
}

}  // namespace

Gtk::Widget* DamageDetailsDialog::build(const Gtk::Widget& context, Options options, std::function<void()> close,
                                        int windowHeight) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    card->set_name("damage_details_dialog");
    card->set_size_request(kDamageDetailsWidth, -1);
    dialogCardPaint(*card, scheme.onSurface, scheme.surface, 16,
                    " padding: 20px 24px; margin: 16px;"
                    " box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19);");

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = dialogCardText("damage_details_dialog_title", options.title, dialogCardSize(theme.textTheme.titleLarge, 20),
                                 PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
    title->set_line_wrap(true);
    title->set_max_width_chars(30);
    title->set_hexpand(true);
    header->pack_start(*title, true, true);
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("damage_details_close");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_tooltip_text("Close");
    closeButton->set_valign(Gtk::ALIGN_START);
    closeButton->add(*dialogCardIcon("close", 22, scheme.onSurface));
    closeButton->signal_clicked().connect([close] { close(); });
    header->pack_end(*closeButton, false, false);
    card->pack_start(*header, false, false);

    auto* facts = Gtk::manage(new Gtk::Grid());
    facts->set_column_homogeneous(true);
    facts->set_column_spacing(12);
    facts->attach(*factColumn(theme, "type", "Type", options.type), 0, 0);
    facts->attach(*factColumn(theme, "severity", "Severity", options.severity), 1, 0);
    facts->attach(*factColumn(theme, "confidence", "Confidence", confidencePercentText(options.confidence)), 2, 0);
    card->pack_start(*facts, false, false);

    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_name("damage_details_scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    // The whole card stays within 80 % of the window: the header and facts take about 140.
    scroll->set_max_content_height(std::max(120, windowHeight * 8 / 10 - 150));
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    if (!options.description.empty()) content->pack_start(*description(theme, options.description), false, false);
    std::vector<Gtk::Label*> costs;
    if (!options.rows.empty()) {
        auto* heading = dialogCardText("damage_details_related", "Related Line Items:",
                                       dialogCardSize(theme.textTheme.titleSmall, 14), PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
        heading->set_margin_top(8);
        content->pack_start(*heading, false, false);
    }
    for (std::size_t i = 0; i < options.rows.size(); ++i) {
        const auto& row = options.rows[i];
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        line->set_name("damage_details_row_" + std::to_string(i));
        dialogCardPaint(*line, scheme.onSurface, scheme.surfaceContainerHighest, 8, " padding: 10px 12px;");
        auto* text = dialogCardText("damage_details_row_text", row.description, dialogCardSize(theme.textTheme.bodyMedium, 14),
                                    PANGO_WEIGHT_NORMAL, scheme.onSurface);
        text->set_line_wrap(true);
        text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        text->set_max_width_chars(40);
        text->set_hexpand(true);
        line->pack_start(*text, true, true);
        auto* cost = dialogCardText("damage_details_row_cost", costText("$", row.cost),
                                    dialogCardSize(theme.textTheme.bodyMedium, 14), PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
        cost->set_valign(Gtk::ALIGN_START);
        line->pack_end(*cost, false, false);
        costs.push_back(cost);
        content->pack_start(*line, false, false);
    }
    scroll->add(*content);
    card->pack_start(*scroll, true, true);
    // The symbol is known once the card sits in its currency scope.
    card->signal_realize().connect([card, costs, rows = options.rows] {
        const std::string symbol = vondi::currencySymbol(*card);
        for (std::size_t i = 0; i < costs.size(); ++i) costs[i]->set_text(costText(symbol, rows[i].cost));
    });
    card->show_all();
    return card;
}

engine::Future<void> DamageDetailsDialog::show(Gtk::Widget& context, Options options) {
    const Gtk::Widget* top = context.get_toplevel();
    const int height = top ? top->get_allocated_height() : 800;
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            std::function<Gtk::Widget*()> builder = [&context, &options, complete, height] {
                return build(context, std::move(options), [complete] { complete(std::nullopt); }, height);
            };
            return vondi::CurrencyScope::wrapRoute(context, builder)();
        },
        {.barrierDismissible = true, .name = "damage_details_overlay"});
}

}  // namespace quillory
