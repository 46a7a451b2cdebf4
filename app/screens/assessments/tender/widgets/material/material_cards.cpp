#include "app/screens/assessments/tender/widgets/material/material_cards.h"

#include "app/screens/assessments/tender/widgets/material/material_row_kit.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <unordered_map>

namespace quillory {

using namespace material_kit;

namespace {

// Widget names hold no NUL: the Other bucket is named "_other".
std::string nameKey(const std::string& key) { return key == kMaterialOtherKey ? "_other" : key; }

const std::string& displayName(const vondi::MaterialListGroup& group) {
    return group.displayLabel.empty() ? group.label : group.displayLabel;
}

struct MerchantStatus {
    const char* label;
    PaneTone tone;
    const char* tooltip;
};

MerchantStatus statusOf(const vondi::MaterialMerchant& merchant) {
    if (!merchant.contactId.empty()) return {"Contact", PaneTone::positive, "Linked to a supplier contact"};
    if (merchant.isUnassigned()) return {"No merchant", PaneTone::warning, "These line items name no merchant"};
    return {"Named supplier", PaneTone::neutral, "Named on the line items but not linked to a contact"};
}

}  // namespace

MaterialMerchantCard::MaterialMerchantCard(MaterialMerchantCardInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), in_(std::move(inputs)) {
    std::vector<Gtk::Widget*> children;
    if (in_.expanded) children.push_back(body_());
    auto* card = Gtk::manage(new PaneSectionCard({.header = header_(), .children = std::move(children)}));
    card->set_name("material_merchant_" + in_.merchant.key);
    pack_start(*card, false, false);
    show_all();
}

std::vector<std::string> MaterialMerchantCard::_selectedHere() const {
    std::vector<std::string> uids;
    for (const auto& line : in_.lines)
        if (line.usage && in_.selectedUids.count(line.usage->uid)) uids.push_back(line.usage->uid);
    return uids;
}

Gtk::Widget* MaterialMerchantCard::money_(const std::string& caption, std::optional<double> amount, bool emphasis) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* value = label(amount ? materialMoney(*this, in_.currencySymbol, *amount) : std::string(kPaneNoFigure), "");
    vondi::setLabelTextStyle(*value, emphasis ? theme.textTheme.titleSmall : theme.textTheme.bodySmall,
                             emphasis ? theme.colorScheme.onSurface : theme.colorScheme.onSurfaceVariant, true);
    value->set_xalign(1);
    auto* text = label(caption, "");
    vondi::setLabelTextStyle(*text, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
    text->set_xalign(1);
    column->pack_start(*value, false, false);
    column->pack_start(*text, false, false);
    return column;
}

Gtk::Widget* MaterialMerchantCard::header_() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& key = in_.merchant.key;
    double sell = 0, bought = 0;
    std::size_t priced = 0;
    std::vector<std::string> products;
    std::set<std::string> seen;
    for (const auto& line : in_.lines) {
        sell += line.usage->sellCost;
        bought += line.usage->purchaseTotal.value_or(0);
        if (line.usage->purchaseTotal) ++priced;
        if (seen.insert(line.group->key).second) products.push_back(line.group->key);
    }
    const std::size_t uses = in_.lines.size();
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    pad(*column, 12, 12, 12, 12);
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    top->pack_start(*icon(in_.expanded ? kChevronDownGlyph : kChevronEndGlyph, 16, theme.colorScheme.onSurfaceVariant),
                    false, false);
    auto* store = icon(kStoreGlyph, 16, theme.colorScheme.primary);
    store->set_margin_start(4);
    store->set_margin_end(8);
    top->pack_start(*store, false, false);
    auto* name = label(in_.merchant.name, "material_merchant_name_" + key);
    vondi::setLabelTextStyle(*name, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
    oneLine(*name);
    top->pack_start(*name, true, true);
    column->pack_start(*top, false, false);

    auto* facts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    const MerchantStatus status = statusOf(in_.merchant);
    auto* pill = Gtk::manage(new TonePill(status.label, status.tone, 0, std::string(status.tooltip)));
    pill->set_name("material_merchant_status_" + key);
    pill->set_valign(Gtk::ALIGN_CENTER);
    facts->pack_start(*pill, false, false);
    auto* counts = Gtk::manage(new TonePill(
        std::to_string(products.size()) + " products · " + std::to_string(uses) + " uses", PaneTone::neutral));
    counts->set_name("material_merchant_counts_" + key);
    counts->set_valign(Gtk::ALIGN_CENTER);
    facts->pack_start(*counts, false, false);
    auto* purchase = priced > 0 ? money_("Purchase · " + std::to_string(priced) + "/" + std::to_string(uses), bought,
                                         in_.purchase)
                                : money_("Not priced", std::nullopt, in_.purchase);
    purchase->set_name("material_merchant_purchase_" + key);
    purchase->set_tooltip_text(std::to_string(priced) + " of " + std::to_string(uses) + " uses have purchase prices");
    facts->pack_start(*purchase, false, false);
    auto* sellBlock = money_("Sell", sell, !in_.purchase);
    sellBlock->set_name("material_merchant_sell_" + key);
    sellBlock->set_margin_start(12);
    facts->pack_start(*sellBlock, false, false);
    column->pack_start(*facts, false, false);
    return tapArea(column, "material_merchant_toggle_" + key, [this] {
        if (in_.onToggle) in_.onToggle();
    });
}

Gtk::Widget* MaterialMerchantCard::body_() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& key = in_.merchant.key;
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    pad(*actions, 8, 0, 8, 0);
    const auto here = _selectedHere();
    auto button = [&](const std::string& name, const std::string& text, char32_t glyph) {
        auto* out = Gtk::manage(new Gtk::Button());
        out->set_name(name);
        out->set_relief(Gtk::RELIEF_NONE);
        auto* inside = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        inside->pack_start(*icon(glyph, 16, theme.colorScheme.primary), false, false);
        auto* caption = label(text, name + "_text");
        vondi::setLabelTextStyle(*caption, theme.textTheme.labelLarge, theme.colorScheme.primary);
        inside->pack_start(*caption, false, false);
        out->add(*inside);
        actions->pack_start(*out, false, false);
        return out;
    };
    auto* assign = button("material_change_merchant_" + key,
                          here.empty() ? "Assign merchant" : "Assign merchant (" + std::to_string(here.size()) + ")",
                          kAssignGlyph);
    assign->set_tooltip_text(here.empty() ? "Assign all visible items; sourced products and prices are retained"
                                          : "Assign selected items; sourced products and prices are retained");
    assign->signal_clicked().connect([this] {
        auto uids = _selectedHere();
        if (uids.empty())
            for (const auto& line : in_.lines) uids.push_back(line.usage->uid);
        if (in_.onChangeMerchant) in_.onChangeMerchant(std::move(uids));
    });
    auto* copy = button("material_copy_order_" + key, "Copy order list", kCopyGlyph);
    copy->signal_clicked().connect([this] {
        if (in_.onCopyOrderList) in_.onCopyOrderList();
    });
    body->pack_start(*actions, false, false);

    std::vector<std::pair<const vondi::MaterialListGroup*, std::vector<const MerchantLine*>>> products;
    std::unordered_map<std::string, std::size_t> at;
    for (const auto& line : in_.lines) {
        auto [found, fresh] = at.emplace(line.group->key, products.size());
        if (fresh) products.push_back({line.group, {}});
        products[found->second].second.push_back(&line);
    }
    for (const auto& [group, lines] : products) {
        auto* expander = Gtk::manage(new Gtk::Expander());
        const std::string productName = "material_merchant_product_" + key + "_" + group->key;
        expander->set_name(productName);
        expander->set_expanded(in_.expandedProducts.count(productName) > 0);
        expander->property_expanded().signal_changed().connect([this, expander, productName] {
            if (in_.onProductExpanded) in_.onProductExpanded(productName, expander->get_expanded());
        });
        auto* title = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        auto* name = label(displayName(*group), "");
        vondi::setLabelTextStyle(*name, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
        oneLine(*name);
        auto* sub = label(std::to_string(lines.size()) + (lines.size() == 1 ? " location" : " locations"), "");
        vondi::setLabelTextStyle(*sub, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        title->pack_start(*name, false, false);
        title->pack_start(*sub, false, false);
        expander->set_label_widget(*title);
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        for (const auto* line : lines) inner->pack_start(*line_(*line), false, false);
        expander->add(*inner);
        pad(*expander, 12, 2, 12, 2);
        body->pack_start(*expander, false, false);
    }
    auto* gap = Gtk::manage(new Gtk::Box());
    gap->set_size_request(-1, 8);
    body->pack_start(*gap, false, false);
    return body;
}

Gtk::Widget* MaterialMerchantCard::line_(const MerchantLine& line) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& usage = *line.usage;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    pad(*row, 8, 4, 12, 4);
    auto* tickBox = Gtk::manage(new Gtk::Box());
    tickBox->set_size_request(32, -1);
    auto* tick = Gtk::manage(new Gtk::CheckButton());
    tick->set_name("material_merchant_select_" + usage.uid);
    tick->set_active(in_.selectedUids.count(usage.uid) > 0);
    tick->signal_toggled().connect([this, tick, uid = usage.uid] {
        if (in_.onSelect) in_.onSelect(uid, tick->get_active());
    });
    tickBox->pack_start(*tick, false, false);
    row->pack_start(*tickBox, false, false);
    auto* where = label(usage.usedIn.empty() ? usage.name : usage.usedIn, "");
    vondi::setLabelTextStyle(*where, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
    oneLine(*where);
    std::string tip;
    for (const std::string* part : {&usage.name, &usage.usedIn})
        if (!part->empty()) tip += (tip.empty() ? "" : " · ") + *part;
    where->set_tooltip_text(tip);
    where->set_margin_start(4);
    row->pack_start(*where, true, true);
    auto* quantity = label(usageQuantityText(*line.group, usage, in_.purchase), "");
    vondi::setLabelTextStyle(*quantity, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, true);
    quantity->set_margin_start(8);
    row->pack_start(*quantity, false, false);
    auto* money = label(usageMoneyText(*this, in_.currencySymbol, usage, in_.purchase), "");
    vondi::setLabelTextStyle(*money, theme.textTheme.bodySmall.withWeight(600), theme.colorScheme.onSurface, true);
    money->set_margin_start(12);
    row->pack_start(*money, false, false);
    return tapArea(row, "material_merchant_usage_" + usage.uid, [this, uid = usage.uid] {
        if (in_.onOpenUsage) in_.onOpenUsage(uid);
    });
}

std::vector<MaterialShare> MaterialShareCard::entries(const std::vector<MaterialShare>& shares) {
    std::vector<MaterialShare> positive;
    for (const auto& share : shares)
        if (share.amount > 0) positive.push_back(share);
    std::vector<MaterialShare> out(positive.begin(), positive.begin() + std::min<std::size_t>(5, positive.size()));
    if (positive.size() > 5) {
        double rest = 0;
        for (std::size_t i = 5; i < positive.size(); ++i) rest += positive[i].amount;
        out.push_back({kMaterialOtherKey, "Other (" + std::to_string(positive.size() - 5) + ")", rest});
    }
    return out;
}

void MaterialShareCard::toggle_(const std::string& key) {
    if (!in_.onSelect) return;
    if (in_.selectedKey && *in_.selectedKey == key) in_.onSelect(std::nullopt);
    else in_.onSelect(key);
}

MaterialShareCard::MaterialShareCard(MaterialShareCardInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), in_(std::move(inputs)) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto shown = entries(in_.shares);
    double total = 0;
    for (const auto& entry : shown) total += entry.amount;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    pad(*column, 12, 12, 12, 12);
    auto* title = label(in_.title, "material_share_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
    column->pack_start(*title, false, false);
    if (total == 0) {
        auto* none = label("Nothing priced yet", "material_share_empty");
        vondi::setLabelTextStyle(*none, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        column->pack_start(*none, false, false);
    } else {
        const QsFormat format;
        std::vector<ProportionSegment> segments;
        auto* legend = Gtk::manage(new Gtk::FlowBox());
        legend->set_selection_mode(Gtk::SELECTION_NONE);
        legend->set_column_spacing(12);
        legend->set_row_spacing(4);
        legend->set_max_children_per_line(12);
        legend->set_homogeneous(false);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& entry = shown[i];
            const bool other = entry.key == kMaterialOtherKey;
            const vondi::Argb colour = paneShareColour(*this, other ? 5 : static_cast<int>(i));
            const bool dimmed = in_.selectedKey && *in_.selectedKey != entry.key;
            const double fraction = entry.amount / total;
            const std::string percent = format.percent(roundPaneShare(fraction));
            segments.push_back({.share = fraction,
                                .color = dimmed ? vondi::withOpacity(colour, 0.3) : colour,
                                .tooltip = entry.label + " · " + materialMoney(*this, in_.currencySymbol, entry.amount) + " · " + percent,
                                .onTap = [this, key = entry.key] { toggle_(key); },
                                .tapKey = "material_share_" + nameKey(entry.key)});
            auto* item = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
            item->pack_start(*Gtk::manage(new PaneSwatch(colour, 10)), false, false);
            auto* text = label(entry.label + " " + percent, "material_legend_text_" + nameKey(entry.key));
            vondi::setLabelTextStyle(*text, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
            item->pack_start(*text, false, false);
            item->set_opacity(dimmed ? 0.5 : 1);
            auto* tap = tapArea(item, "material_legend_" + nameKey(entry.key), [this, key = entry.key] { toggle_(key); });
            legend->add(*tap);
        }
        column->pack_start(*Gtk::manage(new ProportionBar(std::move(segments), 10)), false, false);
        column->pack_start(*legend, false, false);
    }
    auto* card = Gtk::manage(new PaneSectionCard({.header = column}));
    card->set_name("material_share_card");
    pack_start(*card, false, false);
    show_all();
}

}  // namespace quillory
