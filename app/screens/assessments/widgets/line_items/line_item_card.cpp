#include "app/screens/assessments/widgets/line_items/line_item_card.h"

#include "app/core/ui_preferences_controller.h"
#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace quillory {

using vondi::AppThemeData;
using vondi::Argb;

namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }
bool hasText(const vondi::OptionalBox<std::string>& text) { return text && !text->empty(); }

}  // namespace

// Builds the pieces of one layout from the card's inputs.
class LineItemCard::Builder {
public:
    Builder(LineItemCard& card, int kind)
        : card_(card),
          kind_(kind),
          in_(card.inputs_),
          item_(*card.inputs_.lineItem),
          theme_(vondi::appThemeOf(card)),
          scheme_(theme_.colorScheme) {}

    Gtk::Widget* build() {
        switch (static_cast<LineItemCardLayout>(kind_)) {
            case LineItemCardLayout::classic: return classic();
            case LineItemCardLayout::wide: return wide();
            case LineItemCardLayout::narrow: return narrow();
            case LineItemCardLayout::extraNarrow: return extraNarrow();
        }
        return classic();
    }

private:
    double cost() const { return item_.cost().value_or(0); }
    bool hasType() const { return hasText(item_.lineItemType); }

    Gtk::Widget* checkbox() {
        if (!in_.onSelectionChanged) return nullptr;
        return Gtk::manage(new LineItemCheckbox("line_item_checkbox", in_.selectionState, in_.selectsChildren,
                                                in_.selectionState.value_or(item_.isSelected), in_.onSelectionChanged));
    }
    Gtk::Widget* toggle() {
        if (!in_.onToggleExpand) return nullptr;
        return Gtk::manage(new LineItemChevronToggle("line_item_expand_toggle", in_.isExpanded, scheme_.primary,
                                                     "Collapse line item", "Expand line item", in_.onToggleExpand));
    }
    Gtk::Widget* status() {
        const auto status = lineItemCardStatus(item_, in_.processingStatus);
        if (!status || !processingStatusSpins(*status)) return nullptr;
        return lineItemStatusSpinner(theme_, *status);
    }
    Gtk::Widget* typeBadge() {
        if (!in_.config.showTypeBadge || !hasType()) return nullptr;
        // Keyed, not named, it shares its style with the chips beside it.
        return lineItemNameAsTestKey(LineItemsComponents::buildTypeBadge(theme_, item_.lineItemType));
    }
    std::optional<LineItemPillEntry> typeBadgeEntry() {
        if (!in_.config.showTypeBadge || !hasType()) return std::nullopt;
        return LineItemsComponents::typeBadgeEntry(theme_, item_.lineItemType);
    }
    Gtk::Widget* parentIndicator() {
        if (item_.childLineItems.empty()) return nullptr;
        return LineItemsComponents::buildParentIndicator(theme_, static_cast<int>(item_.childLineItems.size()));
    }
    Gtk::Widget* name(int lines) {
        Gtk::Label* label =
            lineItemTextLabel("line_item_card_name", lineItemCardDisplayName(item_), 14, 600, scheme_.onSurface, lines);
        label->set_hexpand(true);
        return label;
    }
    Gtk::Widget* grounding(bool compact) {
        const auto summary = resolveLineItemGrounding(item_);
        if (!summary) return nullptr;
        return Gtk::manage(new LineItemGroundingBadge(theme_, *summary, compact));
    }
    Gtk::Widget* warning() {
        if (!hasText(item_.warningMessage)) return nullptr;
        std::optional<std::string> review;
        if (item_.reviewStatus) review = *item_.reviewStatus;
        return LineItemsComponents::buildWarningTag(theme_, *item_.warningMessage, {.reviewStatus = review});
    }
    Gtk::Widget* tags() {
        return lineItemTagChipsIcon(theme_, lineItemTagsForDisplay(item_));
    }
    std::optional<LineItemPillEntry> quantityEntry() {
        if (!in_.config.showRateAndQuantity || !item_.quantity) return std::nullopt;
        const bool noSource = in_.quantitySource && *in_.quantitySource == QuantitySource::none;
        const Argb temperature = vondi::semanticColors(theme_).warning;
        const Argb color = noSource ? temperature : scheme_.tertiary;
        const Argb fill = noSource ? vondi::withOpacity(temperature, 0.12) : vondi::withOpacity(scheme_.tertiaryContainer, 0.3);
        return lineItemChipEntry("line_item_quantity_chip", lineItemQuantityChipText(item_, in_.quantitySource), color,
                                 fill);
    }
    std::optional<LineItemPillEntry> rateEntry() {
        if (!in_.config.showRateAndQuantity || !item_.unitPrice) return std::nullopt;
        return lineItemChipEntry("line_item_rate_chip", lineItemCardRateText(vondi::currencySymbol(card_), item_),
                                 scheme_.primary, vondi::withOpacity(scheme_.primaryContainer, 0.3));
    }
    std::optional<LineItemPillEntry> marginEntry() {
        if (!in_.config.showMargin) return std::nullopt;
        return LineItemsComponents::marginChipEntry(theme_, in_.showMarkup, item_.margin.value_or(0));
    }
    static Gtk::Widget* chipWidget(std::optional<LineItemPillEntry> entry) {
        if (!entry) return nullptr;
        return lineItemChip(entry->key, entry->accessible, entry->look.runs.at(0).color, *entry->look.fill);
    }
    Gtk::Widget* quantityChip() { return chipWidget(quantityEntry()); }
    Gtk::Widget* rateChip() { return chipWidget(rateEntry()); }
    Gtk::Widget* marginChip() {
        if (!in_.config.showMargin) return nullptr;
        return lineItemNameAsTestKey(
            LineItemsComponents::buildMarginChip(card_, theme_, in_.showMarkup, item_.margin.value_or(0)));
    }
    // The figures beside the cost take no input: one widget paints them as the chips would sit.
    Gtk::Widget* figureChips() {
        std::vector<LineItemPillEntry> chips;
        for (auto entry : {quantityEntry(), rateEntry(), marginEntry()}) {
            if (entry) chips.push_back(std::move(*entry));
        }
        return lineItemChipLine(std::move(chips), 10);
    }
    Gtk::Widget* preMarginCost() {
        const auto text = lineItemPreMarginCostText(vondi::currencySymbol(card_), in_.showMarkup, in_.showPreMarginCost,
                                                    item_.costBeforeMargin);
        if (!text) return nullptr;
        return lineItemTextLabel("line_item_pre_margin_cost", *text, 10, 400, vondi::withOpacity(scheme_.onSurface, 0.6));
    }
    Gtk::Widget* confidence() {
        if (!in_.config.showConfidence || !item_.confidenceScore) return nullptr;
        return LineItemsComponents::buildConfidenceBar(theme_, *item_.confidenceScore, &card_);
    }
    Gtk::Widget* costText(bool ellipsize) {
        return lineItemCostLabel(card_, "line_item_card_cost", cost(), 16, scheme_.primary, ellipsize);
    }
    Gtk::Widget* menu() {
        const auto& config = in_.config;
        return lineItemRowMenu(theme_, {.item = in_.lineItem,
                                        .onEdit = config.showEditAction ? in_.onEdit : nullptr,
                                        .onCreateChild = in_.onCreateChild,
                                        .onShowDetails = in_.onShowDetails,
                                        .onDelete = config.showDeleteAction ? in_.onDelete : nullptr});
    }
    Gtk::Widget* description() {
        return hasText(item_.description) ? lineItemDescriptionBody(theme_, *item_.description) : nullptr;
    }

    Gtk::Widget* classic() {
        const auto& config = in_.config;
        Gtk::Box* body = lineItemRowBox("line_item_card_classic", Gtk::ORIENTATION_VERTICAL, 6);
        Gtk::Box* header = lineItemRowBox("line_item_card_header", Gtk::ORIENTATION_HORIZONTAL, 8);
        if (config.isChild && config.depth > 0) lineItemPack(*header, LineItemsComponents::buildTreeConnector(theme_));
        lineItemPack(*header, toggle());
        if (config.showLocation && hasText(item_.location)) {
            lineItemPack(*header, LineItemsComponents::buildLocationBadge(*item_.location, theme_, card_.effectiveAccent()));
        }
        lineItemPack(*header, parentIndicator());
        lineItemPack(*header, status());
        Gtk::Label* title = lineItemTextLabel("line_item_card_name", item_.name ? *item_.name : "Unnamed", 13, 600,
                                              scheme_.onSurface, 2);
        title->set_hexpand(true);
        lineItemPack(*header, title, true);
        lineItemPack(*header, grounding(false));
        lineItemPack(*header, warning());
        lineItemPack(*header, tags());
        if (!item_.dependencyLineItems.empty()) {
            lineItemPack(*header,
                LineItemsComponents::buildDependencyBadge(theme_, static_cast<int>(item_.dependencyLineItems.size())));
        }
        lineItemPack(*header, LineItemsComponents::buildCostBadge(card_, theme_, cost()));
        lineItemPack(*body, header);
        if (config.showDescription) lineItemPack(*body, description());
        lineItemPack(*body, LineItemsComponents::buildDetailChips(item_, config.showMargin, config.showQuantity, config.showType,
                                                         config.showUnit, theme_));
        Gtk::Widget* actions = menu();
        actions->set_halign(Gtk::ALIGN_END);
        lineItemPack(*body, actions);
        body->show_all();
        return body;
    }

    Gtk::Widget* narrow() {
        const auto& config = in_.config;
        Gtk::Box* body = lineItemRowBox("line_item_card_narrow", Gtk::ORIENTATION_VERTICAL, 8);
        Gtk::Box* first = lineItemRowBox("line_item_card_first_row", Gtk::ORIENTATION_HORIZONTAL, 8);
        lineItemPack(*first, checkbox());
        lineItemPack(*first, toggle());
        lineItemPack(*first, status());
        lineItemPack(*first, typeBadge());
        lineItemPack(*first, parentIndicator());
        lineItemPack(*first, name(2), true);
        lineItemPack(*first, card_.hosted_.trailingSlot(kind_));
        lineItemPack(*first, menu());
        lineItemPack(*body, first);
        Gtk::Widget* groundingBadge = grounding(false);
        Gtk::Widget* warningTag = warning();
        Gtk::Widget* tagChips = tags();
        const bool quantityOrRate = config.showRateAndQuantity && (item_.quantity || item_.unitPrice);
        const bool showChips = item_.cost() || quantityOrRate || config.showMargin ||
                               (config.showConfidence && item_.confidenceScore) || groundingBadge || warningTag ||
                               tagChips;
        if (showChips) {
            vondi::DocTagWrap* chips = lineItemChipWrap("line_item_card_chips", Gtk::ALIGN_START);
            lineItemPack(*chips, costText(false));
            lineItemPack(*chips, groundingBadge);
            lineItemPack(*chips, warningTag);
            lineItemPack(*chips, tagChips);
            lineItemPack(*chips, quantityChip());
            lineItemPack(*chips, rateChip());
            lineItemPack(*chips, marginChip());
            lineItemPack(*chips, preMarginCost());
            lineItemPack(*chips, confidence());
            lineItemPack(*body, chips);
        }
        lineItemPack(*body, card_.hosted_.reviewSlot(kind_));
        body->show_all();
        return body;
    }

    Gtk::Widget* extraNarrow() {
        Gtk::Box* body = lineItemRowBox("line_item_card_extra_narrow", Gtk::ORIENTATION_VERTICAL, 8);
        Gtk::Box* first = lineItemRowBox("line_item_card_first_row", Gtk::ORIENTATION_HORIZONTAL, 8);
        lineItemPack(*first, checkbox());
        lineItemPack(*first, toggle());
        lineItemPack(*first, status());
        lineItemPack(*first, name(2), true);
        lineItemPack(*first, card_.hosted_.trailingSlot(kind_));
        lineItemPack(*first, menu());
        lineItemPack(*body, first);
        Gtk::Box* second = lineItemRowBox("line_item_card_second_row", Gtk::ORIENTATION_HORIZONTAL, 8);
        lineItemPack(*second, costText(true), true);
        lineItemPack(*second, grounding(true));
        lineItemPack(*second, tags());
        lineItemPack(*body, second);
        lineItemPack(*body, card_.hosted_.reviewSlot(kind_));
        body->show_all();
        return body;
    }

    Gtk::Widget* wide() {
        const auto& config = in_.config;
        // Boxes only around what needs them: most rows are a name alone.
        Gtk::Widget* lead[] = {checkbox(), toggle(), status()};
        // The type badge takes no input either: painted by a row line, a widget in a box.
        std::optional<LineItemPillEntry> type = typeBadgeEntry();
        Gtk::Widget* title = name(1);
        // The tag icon takes no input: a row line paints it, a box holds it as a widget.
        std::optional<LineItemPillEntry> tagIcon = lineItemTagChipsEntry(theme_, lineItemTagsForDisplay(item_));
        Gtk::Widget* besideTitle[] = {grounding(false), warning()};
        Gtk::Widget* below = hasText(item_.name) && hasText(item_.description) ? description() : nullptr;
        const bool nameLine =
            tagIcon || std::any_of(std::begin(besideTitle), std::end(besideTitle), [](Gtk::Widget* w) { return w; });
        Gtk::Widget* trail[] = {config.showRateAndQuantity ? figureChips() : nullptr, confidence(), costText(false),
                                preMarginCost(), card_.hosted_.trailingSlot(kind_), menu(),
                                card_.hosted_.reviewSlot(kind_)};
        if (nameLine && !below) {
            // The name and what sits beside it are a group of the line: one widget lays both out.
            title->set_hexpand(false);
            auto* body = Gtk::manage(new LineItemRowLine(10, 8));
            body->set_name("line_item_card_wide");
            for (Gtk::Widget* piece : lead) {
                if (piece) body->append(*piece);
            }
            if (type) {
                body->appendPill(std::move(type->look), std::move(type->key), std::move(type->tooltip),
                                 std::move(type->accessible));
            }
            body->appendToGroup(*title);
            for (Gtk::Widget* piece : besideTitle) {
                if (piece) body->appendToGroup(*piece);
            }
            if (tagIcon) {
                body->appendPillToGroup(std::move(tagIcon->look), std::move(tagIcon->key), std::move(tagIcon->tooltip),
                                        std::move(tagIcon->accessible));
            }
            for (Gtk::Widget* piece : trail) {
                if (piece) body->append(*piece);
            }
            body->show_all();
            return body;
        }
        Gtk::Box* body = lineItemRowBox("line_item_card_wide", Gtk::ORIENTATION_HORIZONTAL, 10);
        for (Gtk::Widget* piece : lead) lineItemPack(*body, piece);
        if (type) lineItemPack(*body, typeBadge());
        Gtk::Widget* block = title;
        if (nameLine) {
            title->set_hexpand(false);
            Gtk::Box* line = lineItemRowBox("line_item_card_name_row", Gtk::ORIENTATION_HORIZONTAL, 8);
            lineItemPack(*line, title);
            for (Gtk::Widget* piece : besideTitle) lineItemPack(*line, piece);
            if (tagIcon) lineItemPack(*line, tags());
            block = line;
        }
        if (below) {
            title->set_hexpand(false);
            Gtk::Box* column = lineItemRowBox("line_item_card_block", Gtk::ORIENTATION_VERTICAL, 4);
            lineItemPack(*column, block);
            lineItemPack(*column, below);
            block = column;
        }
        block->set_valign(Gtk::ALIGN_CENTER);
        lineItemPack(*body, block, true);
        for (Gtk::Widget* piece : trail) lineItemPack(*body, piece);
        body->show_all();
        return body;
    }

    LineItemCard& card_;
    int kind_;
    const LineItemCardInputs& in_;
    const vondi::LineItem& item_;
    const AppThemeData& theme_;
    const vondi::ColorScheme& scheme_;
};

LineItemCard::LineItemCard(engine::Ref ref, LineItemCardInputs inputs) : LineItemCardFrame(std::move(ref), "line_item_card") {
    inputs_ = std::move(inputs);
    if (!inputs_.lineItem) inputs_.lineItem = std::make_shared<vondi::LineItem>();
    hosted_.take(inputs_.trailing, inputs_.reviewButton);
    setOnTap(inputs_.onTap);
    refreshSurface();
}

LineItemCard::~LineItemCard() {
    hosted_.release();
    dropLayouts();
}

void LineItemCard::onMount() {
    listen(uiPreferencesControllerProvider,
           [this](const engine::AsyncValue<AppUIPreferences>& preferences) {
               const auto previous = preferredAccent_;
               preferredAccent_ = preferences.hasValue()
                                      ? std::optional<Argb>(preferences.value().effectiveAccentColor())
                                      : std::nullopt;
               refreshSurface();
               // The classic location badge is drawn in the accent too.
               const auto& config = inputs_.config;
               if (previous != preferredAccent_ && !config.usesUnifiedLayout() && config.showLocation) rebuild();
           },
           {.fireImmediately = true});
    themeChanged_ = vondi::listenAppTheme(*this, [this](const AppThemeData&) { rebuild(); });
}

void LineItemCard::rebuild() {
    hosted_.detach();
    dropLayouts();
    refreshSurface();
    relayout();
}

void LineItemCard::setInputs(LineItemCardInputs inputs) {
    hosted_.detach();
    dropLayouts();
    inputs_ = std::move(inputs);
    if (!inputs_.lineItem) inputs_.lineItem = std::make_shared<vondi::LineItem>();
    hosted_.take(inputs_.trailing, inputs_.reviewButton);
    setOnTap(inputs_.onTap);
    refreshSurface();
    relayout();
}

LineItemCardLayout LineItemCard::layout() const {
    if (activeKind() >= 0) return static_cast<LineItemCardLayout>(activeKind());
    return inputs_.config.usesUnifiedLayout() ? LineItemCardLayout::wide : LineItemCardLayout::classic;
}

Argb LineItemCard::effectiveAccent() const {
    return preferredAccent_.value_or(vondi::appThemeOf(*this).colorScheme.primary);
}

int LineItemCard::kindForWidth(int width) const {
    return static_cast<int>(lineItemCardLayoutFor(inputs_.config, width));
}

// Lists give rows their full width, and the wide layout is the likelier one.
int LineItemCard::kindBeforeWidth() const { return static_cast<int>(layout()); }

Gtk::Widget* LineItemCard::buildKind(int kind) {
    refreshSurface();
    return Builder(*this, kind).build();
}

void LineItemCard::kindShown(int kind, Gtk::Widget&) { hosted_.show(kind); }

void LineItemCard::refreshSurface() {
    const AppThemeData& theme = vondi::appThemeOf(*this);
    const auto decorations = vondi::dec(theme);
    const vondi::LineItem& item = *inputs_.lineItem;
    vondi::BoxDecoration surface;
    if (inputs_.isHighlighted) {
        surface = decorations->accentedCard(inputs_.accentColor.value_or(effectiveAccent()), 2);
    } else if (item.lastChange && !item.lastChange->seen) {
        surface = decorations->accentedCard(theme.colorScheme.tertiary);
    } else if (inputs_.isTwinLit) {
        surface = twinLitCardDecoration(theme.colorScheme);
    } else {
        surface = LineItemsComponents::depthSurface(*this, inputs_.config.depth);
    }
    setSurface(surface, depthIndent(inputs_.config.depth), 12, 12);
}

}  // namespace quillory
