#include "app/screens/assessments/commercial/commercial_document_views.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/commercial/commercial_presentation.h"
#include "app/screens/quotes/customer_quote_widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <map>
#include <utility>

namespace quillory {

namespace {

// One provider a CSS text, shared by every widget that asks for it.
void styleWith(Gtk::Widget& widget, const std::string& css) {
    static std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> providers;
    auto& provider = providers[css];
    if (!provider) {
        provider = Gtk::CssProvider::create();
        provider->load_from_data(css);
    }
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* plainLabel(const std::string& text, const std::string& name, double size, int weight, vondi::Argb color) {
    return customerQuoteLabel(text, name, size, weight, color);
}

}  // namespace

CommercialStatusChip::CommercialStatusChip(const Gtk::Widget& themed, const CommercialDocument& document) {
    const auto& theme = vondi::appThemeOf(themed);
    const CommercialChip chip = commercialStatusChip(document);
    set_use_markup(false);
    set_text(chip.text);
    set_name("commercial-chip");
    set_single_line_mode(true);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_START);
    const vondi::Argb color = chip.attention ? theme.colorScheme.tertiary : theme.colorScheme.onSurfaceVariant;
    styleWith(*this, fmt::format("* {{ color: {}; background-color: {}; border-radius: 10px; padding: 1px 8px;"
                                 " font-size: {}px; font-weight: 500; }}",
                                 vondi::cssColor(color), vondi::cssColor(vondi::withOpacity(color, 0.12)),
                                 theme.textTheme.labelSmall.fontSize.value_or(11)));
    set_no_show_all(chip.text.empty());
    if (chip.text.empty()) hide();
}

CommercialDocumentRow::CommercialDocumentRow(const Gtk::Widget& themed, const CommercialDocument& document,
                                             const std::optional<std::string>& currency, bool selected,
                                             std::function<void()> onTap) {
    const auto& theme = vondi::appThemeOf(themed);
    const auto& scheme = theme.colorScheme;
    const std::string prefix = "commercial-row-" + document.id;
    set_name(prefix);
    set_visible_window(true);
    set_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_border_width(10);
    line->set_margin_start(4);
    line->pack_start(*customerQuoteIcon(std::string(commercialKindIcon(document.documentType)), 20,
                                        scheme.onSurfaceVariant),
                     false, false);
    auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = plainLabel(commercialDisplayTitle(document), prefix + "-title", theme.textTheme.bodyMedium.fontSize.value_or(14),
                             PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
    title->set_single_line_mode(true);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    first->pack_start(*title, false, true);
    auto* chip = Gtk::manage(new CommercialStatusChip(themed, document));
    chip->set_name(prefix + "-chip");
    first->pack_start(*chip, false, false);
    lines->pack_start(*first, false, false);
    auto* subtitle = plainLabel(commercialRowSubtitle(document, currency), prefix + "-subtitle",
                                theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
    subtitle->set_single_line_mode(true);
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->set_max_width_chars(1);
    subtitle->set_hexpand(true);
    lines->pack_start(*subtitle, false, false);
    line->pack_start(*lines, true, true);
    const std::optional<std::string> total = commercialRowTotal(document, currency);
    auto* amount = plainLabel(total.value_or("—"), prefix + "-total", theme.textTheme.bodyMedium.fontSize.value_or(14),
                              total ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL,
                              total ? scheme.onSurface : scheme.onSurfaceVariant);
    amount->set_xalign(1);
    line->pack_end(*amount, false, false);
    add(*line);
    signal_button_release_event().connect([onTap = std::move(onTap)](GdkEventButton* event) {
        if (event->button != 1) return false;
        if (onTap) onTap();
        return true;
    });
    styleWith(*this, fmt::format("*.commercial-row-selected {{ background-color: {}; }}",
                                 vondi::cssColor(vondi::withOpacity(scheme.primary, 0.10))));
    setSelected(selected);
}

void CommercialDocumentRow::setSelected(bool selected) {
    selected_ = selected;
    if (selected) get_style_context()->add_class("commercial-row-selected");
    else get_style_context()->remove_class("commercial-row-selected");
}

CommercialDocumentInspector::CommercialDocumentInspector(const Gtk::Widget& themed, const CommercialDocument& document,
                                                         const std::optional<std::string>& currency,
                                                         const std::string& primaryLabel, std::function<void()> onOpen,
                                                         std::function<void()> onCompare) {
    const auto& theme = vondi::appThemeOf(themed);
    const auto& scheme = theme.colorScheme;
    set_name("commercial-inspector");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_border_width(16);
    auto* title = plainLabel(commercialDisplayTitle(document), "commercial-inspector-title",
                             theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_MEDIUM, scheme.onSurface);
    title->set_line_wrap(true);
    title->set_max_width_chars(28);
    column->pack_start(*title, false, false);
    column->pack_start(*plainLabel(std::string(commercialKindLabel(document.documentType)), "commercial-inspector-kind",
                                   theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                       false, false);
    auto* facts = Gtk::manage(new Gtk::Grid());
    facts->set_row_spacing(6);
    facts->set_column_spacing(12);
    facts->set_margin_top(8);
    int row = 0;
    // One label and value line.
    auto fact = [&](const std::string& label, const std::string& value) {
        const std::string name = "commercial-fact-" + label;
        auto* key = plainLabel(label, name, theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                               scheme.onSurfaceVariant);
        key->set_size_request(96, -1);
        key->set_valign(Gtk::ALIGN_START);
        auto* text = plainLabel(value, name + "-value", theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                scheme.onSurface);
        text->set_valign(Gtk::ALIGN_START);
        text->set_line_wrap(true);
        text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        text->set_max_width_chars(28);
        text->set_hexpand(true);
        facts->attach(*key, 0, row);
        facts->attach(*text, 1, row);
        ++row;
    };
    for (const auto& [label, value] : commercialInspectorFacts(document, currency)) fact(label, value);
    column->pack_start(*facts, false, false);
    auto* open = Gtk::manage(new Gtk::Button(primaryLabel));
    open->set_name("commercial-inspector-open");
    open->get_style_context()->add_class("suggested-action");
    open->set_margin_top(12);
    open->signal_clicked().connect([onOpen = std::move(onOpen)] {
        if (onOpen) onOpen();
    });
    column->pack_start(*open, false, false);
    if (onCompare) {
        auto* compare = Gtk::manage(new Gtk::Button("Compare bids"));
        compare->set_name("commercial-inspector-compare");
        compare->get_style_context()->add_class("outlined");
        compare->signal_clicked().connect(std::move(onCompare));
        column->pack_start(*compare, false, false);
    }
    add(*column);
}

CommercialInspectorPlaceholder::CommercialInspectorPlaceholder(const Gtk::Widget& themed)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    const auto& theme = vondi::appThemeOf(themed);
    set_name("commercial-inspector-placeholder");
    auto* text = plainLabel("Select a document to see its detail", "commercial-inspector-placeholder-text",
                            theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                            theme.colorScheme.onSurfaceVariant);
    text->set_halign(Gtk::ALIGN_CENTER);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_max_width_chars(30);
    pack_start(*text, true, true);
    text->set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace quillory
