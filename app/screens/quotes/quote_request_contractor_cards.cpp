// The contractor cards of the quote request page.

#include "app/screens/quotes/quote_request_detail_parts.h"
#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/core/widgets/label_style.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <map>
#include <utility>

namespace quillory {

Gtk::Label* detailLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                        vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    setLabelStyle(*label, sizePx, weight, color);
    return label;
}

Gtk::Widget* detailPill(const std::string& text, const std::string& name, vondi::Argb fg, vondi::Argb bg) {
    // One provider a colour pair: thirty cards share three.
    static std::map<std::pair<vondi::Argb, vondi::Argb>, Glib::RefPtr<Gtk::CssProvider>> providers;
    auto& css = providers[{fg, bg}];
    if (!css) {
        css = Gtk::CssProvider::create();
        auto rgba = [](vondi::Argb c) {
            return fmt::format("rgba({},{},{},{:.3f})", vondi::redOf(c), vondi::greenOf(c), vondi::blueOf(c),
                               vondi::alphaOf(c) / 255.0);
        };
        css->load_from_data(fmt::format("* {{ color: {}; background-color: {}; border-radius: 10px;"
                                        " padding: 2px 8px; font-size: 11px; font-weight: 600; }}",
                                        rgba(fg), rgba(bg)));
    }
    auto* pill = Gtk::manage(new Gtk::Label(text));
    pill->set_name(name);
    pill->set_single_line_mode(true);
    pill->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return pill;
}

std::string QuoteRequestDetailScreen::contractorCardKey(const vondi::ContractorQuote& quote) {
    std::string key = quote.contractorName;
    key += '\x1f';
    key += quote.contractorEmail.value_or("\x1d");
    key += '\x1f';
    key += quote.status.wireText();
    key += '\x1f';
    key += quote.totalAmount ? fmt::format("{}", *quote.totalAmount) : "-";
    return key;
}

Gtk::Widget* QuoteRequestDetailScreen::buildContractorCard(const vondi::ContractorQuote& quote) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* name = detailLabel(quote.contractorName, "contractor-card-name-" + quote.id,
                             theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD, scheme.onSurface);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_single_line_mode(true);
    name->set_max_width_chars(1);
    top->pack_start(*name, true, true);
    vondi::Argb tone = scheme.onSurfaceVariant;
    if (quote.status == vondi::ContractorQuoteStatus::submitted) tone = scheme.primary;
    if (quote.status == vondi::ContractorQuoteStatus::applied) tone = vondi::semanticColors(theme).success;
    auto* status = detailPill(std::string(quote.status.wireText()), "contractor-card-status-" + quote.id, tone,
                              vondi::withOpacity(tone, 0.12));
    status->set_valign(Gtk::ALIGN_CENTER);
    top->pack_end(*status, false, false);
    column->pack_start(*top, false, false);
    if (quote.contractorEmail && !quote.contractorEmail->empty()) {
        auto* email = detailLabel(*quote.contractorEmail, "contractor-card-email-" + quote.id,
                                  theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                  scheme.onSurfaceVariant);
        email->set_ellipsize(Pango::ELLIPSIZE_END);
        email->set_max_width_chars(1);
        column->pack_start(*email, false, false);
    }
    if (quote.totalAmount) {
        auto* total = detailLabel(quoteMoneyText(quote.totalAmount, symbol_), "contractor-card-total-" + quote.id,
                                  theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_SEMIBOLD,
                                  scheme.onSurface);
        total->set_margin_top(4);
        column->pack_start(*total, false, false);
    }
    auto* card = Gtk::manage(new vondi::AppCard(*column, {.padding = vondi::EdgeInsets::all(16)}));
    card->set_name("contractor-card-" + quote.id);
    card->set_size_request(kContractorCardWidth, -1);
    card->set_hexpand(false);
    card->set_halign(Gtk::ALIGN_START);
    return card;
}

}  // namespace quillory
