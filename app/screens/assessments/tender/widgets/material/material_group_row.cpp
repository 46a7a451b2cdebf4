#include "app/screens/assessments/tender/widgets/material/material_group_row.h"

#include "app/core/build_context_extensions.h"
#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/tender/widgets/material/material_row_kit.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "engine/ui/widget_signals.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace quillory {

using namespace material_kit;

namespace {

const QsFormat kFormat;

std::string withUnit(double value, const std::string& unit) {
    return kFormat.quantityWithUnit(value, unit.empty() ? std::nullopt : std::optional<std::string>(unit));
}

std::string orderUnit(const vondi::MaterialListGroup& group) {
    if (!group.purchases.empty() && !group.purchases.front().unit.empty()) return group.purchases.front().unit;
    return group.unit;
}

std::optional<std::string> unitPrice(const vondi::MaterialListGroup& group) {
    if (group.purchases.empty() || !group.purchases.front().unitPrice) return std::nullopt;
    return kFormat.rate(*group.purchases.front().unitPrice);
}

std::string categoryLabel(const vondi::MaterialListGroup& group) {
    return group.categoryLabel.empty() ? group.category : group.categoryLabel;
}

std::string shareText(double fraction) { return kFormat.percent(roundPaneShare(fraction)); }

Gtk::Widget* tierPill(const std::string& tier) {
    static const PaneTone tones[] = {PaneTone::positive, PaneTone::primary, PaneTone::warning, PaneTone::neutral};
    const auto& tiers = materialTiers();
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        if (tier == tiers[i].code)
            return Gtk::manage(new TonePill(tiers[i].label, tones[i], 0,
                                            std::string("Match quality: ") + tiers[i].tooltip));
    }
    return Gtk::manage(new TonePill(tier, PaneTone::neutral));
}

}  // namespace

std::string usageQuantityText(const vondi::MaterialListGroup& group, const vondi::MaterialUsage& usage, bool purchase) {
    if (!purchase) return withUnit(usage.quantity, group.unit);
    if (usage.purchases.empty()) return "Order unknown";
    std::string text;
    for (const auto& bought : usage.purchases) {
        if (!text.empty()) text += " + ";
        text += bought.quantityKnown ? withUnit(bought.quantity, bought.unit) : "Order unknown";
    }
    return text;
}

std::string usageMoneyText(const Gtk::Widget& context, const std::optional<std::string>& symbol,
                           const vondi::MaterialUsage& usage, bool purchase) {
    if (!purchase) return materialMoney(context, symbol, usage.sellCost);
    return usage.purchaseTotal ? materialMoney(context, symbol, *usage.purchaseTotal) : "Not priced";
}

MaterialGroupRow::MaterialGroupRow(engine::Ref ref, MaterialGroupRowInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), in_(std::move(inputs)) {
    engine::ui::setTestKey(*this, "material_group_" + in_.group.key);
    const auto& theme = vondi::appThemeOf(*this);
    auto* surface = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL));
    surface->setLook({.fill = in_.lit ? twinLitTint(theme.colorScheme) : vondi::kTransparent});
    surface->set_name(in_.lit ? "material_group_lit" : "material_group_plain");
    pack_start(*surface, false, false);

    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    line->pack_start(*(in_.wide ? tableCells_() : stacked_()), true, true);
    auto* chevronBox = Gtk::manage(new Gtk::Box());
    chevronBox->set_size_request(32, -1);
    chevronBox->pack_start(*icon(in_.expanded ? kChevronUpGlyph : kChevronDownGlyph, 16,
                                 theme.colorScheme.onSurfaceVariant),
                           true, false);
    line->pack_start(*chevronBox, false, false);
    pad(*line, 12, 10, 4, 10);
    auto* tap = tapArea(line, "material_group_toggle_" + in_.group.key, [this] {
        if (in_.onToggle) in_.onToggle();
    });
    surface->pack_start(*tap, false, false);
    if (in_.expanded) surface->pack_start(*details_(), false, false);
    show_all();
}

bool MaterialGroupRow::unpriced_() const { return in_.purchase && !materialHasPurchasePrice(in_.group); }

Gtk::Widget* MaterialGroupRow::name_() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& group = in_.group;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    const bool conflicted = std::any_of(group.children.begin(), group.children.end(),
                                        [&](const auto& usage) { return in_.conflictedUids.count(usage.uid) > 0; });
    if (conflicted) {
        auto* alert = icon(kAlertGlyph, 14, vondi::semanticColors(*this).warning);
        engine::ui::setTestKey(*alert, "material_conflict_" + group.key);
        alert->set_tooltip_text("A row's stored product details disagree with its name");
        top->pack_start(*alert, false, false);
    }
    auto* name = label(materialDisplayName(group), "material_group_name_" + group.key);
    vondi::setLabelTextStyle(*name, theme.textTheme.bodyMedium.withWeight(600), theme.colorScheme.onSurface);
    name->set_line_wrap(true);
    name->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    top->pack_start(*name, true, true);
    column->pack_start(*top, false, false);
    const std::size_t n = group.children.size();
    std::string count = std::to_string(n) + (n == 1 ? " line item" : " line items");
    if (const std::string category = categoryLabel(group); !category.empty()) count += " · " + category;
    auto* sub = label(count, "material_group_count_" + group.key);
    vondi::setLabelTextStyle(*sub, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    oneLine(*sub);
    column->pack_start(*sub, false, false);
    if (const auto parties = materialSuppliedBy(group); !parties.empty()) {
        std::string names;
        for (const auto& party : parties) names += (names.empty() ? "" : " · ") + party;
        auto* pill = Gtk::manage(new TonePill("Supplied by " + names, PaneTone::primary, 0,
                                              std::string("Who provides this material on site")));
        engine::ui::setTestKey(*pill, "material_supplied_by_" + group.key);
        pill->set_halign(Gtk::ALIGN_START);
        pill->set_margin_top(4);
        column->pack_start(*pill, false, false);
    }
    return column;
}

Gtk::Widget* MaterialGroupRow::totalText_() {
    const auto& theme = vondi::appThemeOf(*this);
    const bool unpriced = unpriced_();
    const std::string text =
        unpriced ? "Not priced"
                 : materialMoney(*this, in_.currencySymbol, in_.purchase ? in_.group.purchaseTotal : in_.group.sellCost);
    auto* total = label(text, "material_group_total_" + in_.group.key);
    vondi::setLabelTextStyle(*total, theme.textTheme.bodyMedium.withWeight(600),
                             unpriced ? theme.colorScheme.onSurfaceVariant : theme.colorScheme.onSurface, true);
    total->set_xalign(1);
    return total;
}

Gtk::Widget* MaterialGroupRow::tableCells_() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& group = in_.group;
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    line->pack_start(*name_(), true, true);
    auto* tier = Gtk::manage(new Gtk::Box());
    tier->set_size_request(104, -1);
    auto* pill = tierPill(group.tier);
    pill->set_valign(Gtk::ALIGN_CENTER);
    tier->pack_start(*pill, false, false);
    line->pack_start(*tier, false, false);
    auto cell = [&](const std::string& key, int width, std::optional<std::string> value, bool muted = false) {
        auto* text = label(value.value_or(std::string(kPaneNoFigure)), "material_cell_" + key + "_" + group.key);
        vondi::setLabelTextStyle(*text, theme.textTheme.bodyMedium,
                                 muted || !value ? theme.colorScheme.onSurfaceVariant : theme.colorScheme.onSurface,
                                 true);
        text->set_xalign(1);
        oneLine(*text);
        text->set_size_request(width, -1);
        line->pack_start(*text, false, false);
    };
    if (in_.purchase) {
        cell("order", 96,
             group.purchases.empty() ? std::nullopt : std::optional(withUnit(group.purchaseQuantity, orderUnit(group))));
        cell("unit_price", 96, unitPrice(group));
    } else {
        cell("net", 96, withUnit(group.netQuantity, group.unit));
        cell("waste", 64, group.wasteFactor != 0 ? std::optional("+" + shareText(group.wasteFactor)) : std::nullopt,
             true);
        cell("gross", 96, withUnit(group.grossQuantity, group.unit));
        cell("rate", 128, _rate(group));
    }
    auto* total = Gtk::manage(new Gtk::Box());
    total->set_size_request(100, -1);
    total->pack_end(*totalText_(), true, true);
    line->pack_start(*total, false, false);
    return line;
}

std::string MaterialGroupRow::figureLine_() const {
    const auto& group = in_.group;
    std::vector<std::string> parts;
    if (in_.purchase) {
        if (group.purchases.empty()) return "No supplier priced";
        parts.push_back("Buy " + withUnit(group.purchaseQuantity, orderUnit(group)));
        if (!group.purchases.front().supplier.empty()) parts.push_back(group.purchases.front().supplier);
        if (const auto price = unitPrice(group)) {
            std::string unit = QsFormat::displayUnit(group.purchases.front().unit);
            parts.push_back(*price + " / " + unit);
        }
    } else {
        parts.push_back("Net " + withUnit(group.netQuantity, group.unit));
        if (group.wasteFactor != 0)
            parts.push_back("+" + shareText(group.wasteFactor) + " waste, gross " +
                            withUnit(group.grossQuantity, group.unit));
        if (const auto rate = _rate(group)) parts.push_back("@ " + *rate);
    }
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : " · ") + part;
    return text;
}

Gtk::Widget* MaterialGroupRow::stacked_() {
    const auto& theme = vondi::appThemeOf(*this);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    top->pack_start(*name_(), true, true);
    auto* end = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    end->set_valign(Gtk::ALIGN_START);
    end->pack_start(*totalText_(), false, false);
    auto* pill = tierPill(in_.group.tier);
    pill->set_halign(Gtk::ALIGN_END);
    end->pack_start(*pill, false, false);
    top->pack_start(*end, false, false);
    column->pack_start(*top, false, false);
    auto* figures = label(figureLine_(), "material_group_figures_" + in_.group.key);
    vondi::setLabelTextStyle(*figures, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, true);
    figures->set_line_wrap(true);
    figures->set_lines(in_.compact ? 4 : 2);
    figures->set_ellipsize(Pango::ELLIPSIZE_END);
    column->pack_start(*figures, false, false);
    return column;
}

Gtk::Widget* MaterialGroupRow::details_() {
    const auto& theme = vondi::appThemeOf(*this);
    auto* panel = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL));
    panel->setLook({.fill = theme.colorScheme.surfaceContainerLow, .radius = 6});
    engine::ui::setTestKey(*panel, "material_details_" + in_.group.key);
    pad(*panel, 12, 0, 12, 12);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pad(*column, 8, 8, 8, 8);
    auto caption = [&](const char* text) {
        auto* cap = label(text, "");
        vondi::setLabelTextStyle(*cap, theme.textTheme.labelSmall.withLetterSpacing(0.5),
                                 theme.colorScheme.onSurfaceVariant);
        pad(*cap, 4, 4, 4, 4);
        column->pack_start(*cap, false, false);
    };
    caption("USED IN");
    for (const auto& usage : in_.group.children) column->pack_start(*usageRow_(usage), false, false);
    if (!in_.group.purchases.empty()) {
        auto* gap = Gtk::manage(new Gtk::Box());
        gap->set_size_request(-1, 8);
        column->pack_start(*gap, false, false);
        caption("PRICE SOURCES");
        for (const auto& bought : in_.group.purchases) column->pack_start(*purchaseRow_(bought), false, false);
    }
    panel->pack_start(*column, false, false);
    return panel;
}

Gtk::Widget* MaterialGroupRow::usageRow_(const vondi::MaterialUsage& usage) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* surface = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL));
    const bool lit = in_.litUsageUids.count(usage.uid) > 0;
    surface->setLook({.fill = lit ? twinLitTint(theme.colorScheme) : vondi::kTransparent, .radius = 6});
    surface->set_name(lit ? "material_usage_lit" : "material_usage_plain");
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    pad(*line, 4, 6, 4, 6);
    const bool conflicted = in_.conflictedUids.count(usage.uid) > 0;
    line->pack_start(*icon(conflicted ? kAlertGlyph : kUsageGlyph, 14,
                           conflicted ? vondi::semanticColors(*this).warning : theme.colorScheme.onSurfaceVariant),
                     false, false);
    auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* name = label(usage.name, "");
    vondi::setLabelTextStyle(*name, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
    oneLine(*name);
    text->pack_start(*name, false, false);
    if (!usage.usedIn.empty()) {
        auto* where = label(usage.usedIn, "");
        vondi::setLabelTextStyle(*where, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
        oneLine(*where);
        text->pack_start(*where, false, false);
    }
    line->pack_start(*text, true, true);
    auto* quantity = label(usageQuantityText(in_.group, usage, in_.purchase), "material_usage_quantity_" + usage.uid);
    vondi::setLabelTextStyle(*quantity, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, true);
    line->pack_start(*quantity, false, false);
    auto* money = label(usageMoneyText(*this, in_.currencySymbol, usage, in_.purchase), "material_usage_money_" + usage.uid);
    vondi::setLabelTextStyle(*money, theme.textTheme.bodySmall.withWeight(600), theme.colorScheme.onSurface, true);
    money->set_margin_start(4);
    line->pack_start(*money, false, false);
    surface->pack_start(*line, true, true);
    return tapArea(surface, "material_usage_" + usage.uid, [this, uid = usage.uid] {
        if (in_.onOpenUsage) in_.onOpenUsage(uid);
    });
}

Gtk::Widget* MaterialGroupRow::purchaseRow_(const vondi::MaterialPurchase& bought) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_name("material_purchase");
    pad(*line, 4, 6, 4, 6);
    line->pack_start(*icon(kStoreGlyph, 14, theme.colorScheme.onSurfaceVariant), false, false);
    auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* supplier = label(bought.supplier.empty() ? "Supplier" : bought.supplier, "");
    vondi::setLabelTextStyle(*supplier, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
    text->pack_start(*supplier, false, false);
    std::string about;
    for (const std::string* part : {&bought.materialName, &bought.brand, &bought.productId, &bought.packSize})
        if (!part->empty()) about += (about.empty() ? "" : " · ") + *part;
    if (!about.empty()) {
        auto* detail = label(about, "");
        vondi::setLabelTextStyle(*detail, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
        oneLine(*detail);
        text->pack_start(*detail, false, false);
    }
    line->pack_start(*text, true, true);
    if (auto uri = _sourceUri(bought.sourceUrl)) {
        auto* link = Gtk::manage(new Gtk::Button());
        link->set_name("material_source_link");
        link->set_relief(Gtk::RELIEF_NONE);
        link->set_tooltip_text("Open product source");
        link->add(*icon(kLinkGlyph, 16, theme.colorScheme.primary));
        link->signal_clicked().connect([this, url = *uri] { spawn(openSource_(url)); });
        line->pack_start(*link, false, false);
    }
    std::string quantity = bought.quantityKnown ? withUnit(bought.quantity, bought.unit) : "Order quantity unknown";
    if (bought.unitPrice) quantity += " × " + kFormat.rate(*bought.unitPrice);
    auto* qty = label(quantity, "material_purchase_quantity");
    vondi::setLabelTextStyle(*qty, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, true);
    line->pack_start(*qty, false, false);
    const bool priced = bought.quantityKnown && bought.unitPrice;
    auto* money = label(priced ? materialMoney(*this, in_.currencySymbol, bought.total) : "Not priced", "material_purchase_money");
    vondi::setLabelTextStyle(*money, theme.textTheme.bodySmall.withWeight(600), theme.colorScheme.onSurface, true);
    money->set_margin_start(4);
    line->pack_start(*money, false, false);
    return line;
}

engine::Future<void> MaterialGroupRow::openSource_(std::string url) {
    bool opened = false;
    try {
        opened = co_await url_launcher::UrlLauncherPlatform::instance()->launch(std::move(url));
    } catch (...) {
        opened = false;
    }
    if (!opened) BuildContextExtensions::showErrorToast(*this, "Could not open product source");
}

MaterialTableHeader::MaterialTableHeader(bool purchase) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("material_table_header");
    const auto& theme = vondi::appThemeOf(*this);
    pad(*this, 12, 4, 36, 4);
    auto caption = [&](const char* text, int width, bool start) {
        auto* cap = label(text, std::string("material_header_") + text);
        vondi::setLabelTextStyle(*cap, theme.textTheme.labelSmall.withLetterSpacing(0.5),
                                 theme.colorScheme.onSurfaceVariant);
        cap->set_xalign(start ? 0 : 1);
        if (width > 0) cap->set_size_request(width, -1);
        pack_start(*cap, width == 0, width == 0);
    };
    caption("MATERIAL", 0, true);
    caption("MATCH", 104, true);
    if (purchase) {
        caption("ORDER", 96, false);
        caption("UNIT PRICE", 96, false);
    } else {
        caption("NET", 96, false);
        caption("WASTE", 64, false);
        caption("GROSS", 96, false);
        caption("RATE", 128, false);
    }
    caption("TOTAL", 100, false);
    show_all();
}

}  // namespace quillory
