#include "app/screens/assessments/widgets/line_items/line_item_card.h"

#include "app/core/ui_preferences_controller.h"
#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"
#include "engine/ui/widget_signals.h"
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
#include <memory>
#include <utility>

namespace quillory {

using vondi::AppThemeData;
using vondi::Argb;

namespace {

// The pieces a layout that can take new inputs was built with, held by the layout.
constexpr const char* kPiecesKey = "quillory-line-item-card-pieces";

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }
bool hasText(const vondi::OptionalBox<std::string>& text) { return text && !text->empty(); }

bool sameRuns(const std::vector<PillRun>& a, const std::vector<PillRun>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PillRun& x, const PillRun& y) {
        return x.text == y.text && x.color == y.color && x.weight == y.weight && x.size == y.size;
    });
}

// Whether a strip of these chips paints and reads as one of those: the chips' texts, colours and icons.
bool sameChips(const std::vector<LineItemPillEntry>& a, const std::vector<LineItemPillEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LineItemPillEntry& x, const LineItemPillEntry& y) {
        return x.key == y.key && x.tooltip == y.tooltip && x.accessible == y.accessible &&
               x.look.fill == y.look.fill && x.look.border == y.look.border && x.look.icon == y.look.icon &&
               x.look.iconColor == y.look.iconColor && sameRuns(x.look.runs, y.look.runs);
    });
}

}  // namespace

// The wide layout's pieces that take new inputs, and what it shows, for inputs of the same shape.
struct LineItemCard::WidePieces {
    std::string shape;
    // The row-line form, or the box form.
    LineItemRowLine* line = nullptr;
    Gtk::Box* box = nullptr;
    LineItemCheckbox* checkbox = nullptr;
    LineItemChevronToggle* toggle = nullptr;
    Gtk::Widget* spinner = nullptr;
    // The box form's type badge (the row line paints its own).
    LineItemPill* typeBadge = nullptr;
    Gtk::Label* name = nullptr;
    LineItemGroundingBadge* grounding = nullptr;
    Gtk::Widget* warning = nullptr;
    // The figures beside the cost, and the pieces after them, in order.
    LineItemPillStrip* figures = nullptr;
    std::vector<Gtk::Widget*> afterFigures;
    LineItemPill* confidence = nullptr;
    Gtk::Label* cost = nullptr;
    Gtk::Label* preMarginCost = nullptr;
    LineItemActionMenu* menu = nullptr;
};

// Builds the pieces of one layout from inputs.
class LineItemCard::Builder {
public:
    Builder(LineItemCard& card, int kind, const LineItemCardInputs& in)
        : card_(card),
          kind_(kind),
          in_(in),
          item_(*in.lineItem),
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
    // A strip paints the chips it was made with: a new one goes in its place, before the pieces after it.
    void replaceFigures(WidePieces& pieces, std::vector<LineItemPillEntry> figures) {
        Gtk::Widget* strip = lineItemChipLine(std::move(figures), 10);
        Gtk::Container& holder = pieces.line ? static_cast<Gtk::Container&>(*pieces.line) : *pieces.box;
        const auto put = [&pieces](Gtk::Widget& piece) {
            if (pieces.line) {
                pieces.line->append(piece);
            } else {
                lineItemPack(*pieces.box, &piece);
            }
        };
        for (Gtk::Widget* piece : pieces.afterFigures) piece->reference();
        holder.remove(*pieces.figures);
        for (Gtk::Widget* piece : pieces.afterFigures) holder.remove(*piece);
        put(*strip);
        for (Gtk::Widget* piece : pieces.afterFigures) {
            put(*piece);
            piece->unreference();
        }
        strip->show_all();
        pieces.figures = static_cast<LineItemPillStrip*>(strip);
    }

    double cost() const { return item_.cost().value_or(0); }
    bool hasType() const { return hasText(item_.lineItemType); }

    LineItemCheckbox* checkbox() {
        if (!in_.onSelectionChanged) return nullptr;
        return Gtk::manage(new LineItemCheckbox("line_item_checkbox", in_.selectionState, in_.selectsChildren,
                                                in_.selectionState.value_or(item_.isSelected), in_.onSelectionChanged));
    }
    LineItemChevronToggle* toggle() {
        if (!in_.onToggleExpand) return nullptr;
        return Gtk::manage(new LineItemChevronToggle("line_item_expand_toggle", in_.isExpanded, scheme_.primary,
                                                     "Collapse line item", "Expand line item", in_.onToggleExpand));
    }
    std::optional<vondi::ProcessingStatus> spinningStatus() const {
        const auto status = lineItemCardStatus(item_, in_.processingStatus);
        if (!status || !processingStatusSpins(*status)) return std::nullopt;
        return status;
    }
    Gtk::Widget* status() {
        const auto status = spinningStatus();
        return status ? lineItemStatusSpinner(theme_, *status) : nullptr;
    }
    Gtk::Widget* typeBadge() {
        if (!in_.config.showTypeBadge || !hasType()) return nullptr;
        // Keyed, not named, it shares its style with the chips beside it.
        return lineItemNameAsTestKey(LineItemsComponents::buildTypeBadge(theme_, item_.lineItemType));
    }
    bool showsTypeBadge() const { return in_.config.showTypeBadge && hasType(); }
    std::optional<LineItemPillEntry> typeBadgeEntry() {
        if (!showsTypeBadge()) return std::nullopt;
        return LineItemsComponents::typeBadgeEntry(theme_, item_.lineItemType);
    }
    Gtk::Widget* parentIndicator() {
        if (item_.childLineItems.empty()) return nullptr;
        return LineItemsComponents::buildParentIndicator(theme_, static_cast<int>(item_.childLineItems.size()));
    }
    Gtk::Label* name(int lines) {
        Gtk::Label* label =
            lineItemTextLabel("line_item_card_name", lineItemCardDisplayName(item_), 14, 600, scheme_.onSurface, lines);
        label->set_hexpand(true);
        return label;
    }
    LineItemGroundingBadge* grounding(bool compact) {
        const auto summary = resolveLineItemGrounding(item_);
        if (!summary) return nullptr;
        return Gtk::manage(new LineItemGroundingBadge(theme_, *summary, compact));
    }
    LineItemWarningTagOptions warningOptions() const {
        std::optional<std::string> review;
        if (item_.reviewStatus) review = *item_.reviewStatus;
        return {.reviewStatus = review};
    }
    Gtk::Widget* warning() {
        if (!hasText(item_.warningMessage)) return nullptr;
        return LineItemsComponents::buildWarningTag(theme_, *item_.warningMessage, warningOptions());
    }
    Gtk::Widget* tags() {
        return lineItemTagChipsIcon(theme_, lineItemTagsForDisplay(item_));
    }
    std::optional<LineItemPillEntry> quantityEntry() const {
        if (!in_.config.showRateAndQuantity || !item_.quantity) return std::nullopt;
        const bool noSource = in_.quantitySource && *in_.quantitySource == QuantitySource::none;
        const Argb temperature = vondi::semanticColors(theme_).warning;
        const Argb color = noSource ? temperature : scheme_.tertiary;
        const Argb fill = noSource ? vondi::withOpacity(temperature, 0.12) : vondi::withOpacity(scheme_.tertiaryContainer, 0.3);
        return lineItemChipEntry("line_item_quantity_chip", lineItemQuantityChipText(item_, in_.quantitySource), color,
                                 fill);
    }
    std::optional<LineItemPillEntry> rateEntry() const {
        if (!in_.config.showRateAndQuantity || !item_.unitPrice) return std::nullopt;
        return lineItemChipEntry("line_item_rate_chip", lineItemCardRateText(vondi::currencySymbol(card_), item_),
                                 scheme_.primary, vondi::withOpacity(scheme_.primaryContainer, 0.3));
    }
    std::optional<LineItemPillEntry> marginEntry() const {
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
    std::vector<LineItemPillEntry> figureEntries() const {
        std::vector<LineItemPillEntry> chips;
        for (auto entry : {quantityEntry(), rateEntry(), marginEntry()}) {
            if (entry) chips.push_back(std::move(*entry));
        }
        return chips;
    }
    // The figures beside the cost take no input: one widget paints them as the chips would sit.
    Gtk::Widget* figureChips() { return lineItemChipLine(figureEntries(), 10); }
    std::optional<std::string> preMarginCostText() const {
        return lineItemPreMarginCostText(vondi::currencySymbol(card_), in_.showMarkup, in_.showPreMarginCost,
                                         item_.costBeforeMargin);
    }
    Argb preMarginCostColor() const { return vondi::withOpacity(scheme_.onSurface, 0.6); }
    Gtk::Label* preMarginCost() {
        const auto text = preMarginCostText();
        if (!text) return nullptr;
        return lineItemTextLabel("line_item_pre_margin_cost", *text, 10, 400, preMarginCostColor());
    }
    bool showsConfidence() const { return in_.config.showConfidence && item_.confidenceScore; }
    Gtk::Widget* confidence() {
        if (!showsConfidence()) return nullptr;
        return LineItemsComponents::buildConfidenceBar(theme_, *item_.confidenceScore, &card_);
    }
    Gtk::Label* costText(bool ellipsize) {
        return lineItemCostLabel(card_, "line_item_card_cost", cost(), 16, scheme_.primary, ellipsize);
    }
    LineItemRowActions menuActions() const {
        const auto& config = in_.config;
        return {.item = in_.lineItem,
                .onEdit = config.showEditAction ? in_.onEdit : nullptr,
                .onCreateChild = in_.onCreateChild,
                .onShowDetails = in_.onShowDetails,
                .onDelete = config.showDeleteAction ? in_.onDelete : nullptr};
    }
    LineItemActionMenu* menu() { return lineItemRowMenu(theme_, menuActions()); }
    // The wide layout shows it under the name.
    bool hasDescriptionBelow() const { return hasText(item_.name) && hasText(item_.description); }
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

    // Which pieces the wide layout shows, in order: inputs of the same shape differ only in what the
    // pieces built already can take in place.
    std::string wideShape(bool grounded, bool tagged) const {
        std::string shape;
        const auto mark = [&shape](bool present, char piece) { shape.push_back(present ? piece : '-'); };
        mark(static_cast<bool>(in_.onSelectionChanged), 'c');
        mark(static_cast<bool>(in_.onToggleExpand), 'e');
        mark(spinningStatus().has_value(), 's');
        mark(showsTypeBadge(), 't');
        mark(grounded, 'g');
        mark(hasText(item_.warningMessage), 'w');
        mark(tagged, 'a');
        mark(hasDescriptionBelow(), 'd');
        mark(showsConfidence(), 'k');
        mark(preMarginCostText().has_value(), 'p');
        mark(in_.trailing || card_.hosted_.trailing(), 'r');
        mark(in_.reviewButton || card_.hosted_.review(), 'v');
        mark(in_.config.showRateAndQuantity && !figureEntries().empty(), 'f');
        return shape;
    }

    Gtk::Widget* wide() {
        const auto& config = in_.config;
        auto pieces = std::make_unique<WidePieces>();
        const auto summary = resolveLineItemGrounding(item_);
        const std::vector<LineItemTag> displayTags = lineItemTagsForDisplay(item_);
        pieces->shape = wideShape(summary.has_value(), !displayTags.empty());
        // Boxes only around what needs them: most rows are a name alone.
        pieces->checkbox = checkbox();
        pieces->toggle = toggle();
        pieces->spinner = status();
        Gtk::Widget* lead[] = {pieces->checkbox, pieces->toggle, pieces->spinner};
        // The type badge takes no input either: painted by a row line, a widget in a box.
        std::optional<LineItemPillEntry> type = typeBadgeEntry();
        Gtk::Label* title = name(1);
        pieces->name = title;
        // The tag icon takes no input: a row line paints it, a box holds it as a widget.
        std::optional<LineItemPillEntry> tagIcon = lineItemTagChipsEntry(theme_, displayTags);
        if (summary) pieces->grounding = Gtk::manage(new LineItemGroundingBadge(theme_, *summary, false));
        pieces->warning = warning();
        Gtk::Widget* besideTitle[] = {pieces->grounding, pieces->warning};
        Gtk::Widget* below = hasDescriptionBelow() ? description() : nullptr;
        const bool nameLine =
            tagIcon || std::any_of(std::begin(besideTitle), std::end(besideTitle), [](Gtk::Widget* w) { return w; });
        Gtk::Widget* figures = config.showRateAndQuantity ? figureChips() : nullptr;
        Gtk::Widget* confidenceBar = confidence();
        pieces->confidence = dynamic_cast<LineItemPill*>(confidenceBar);
        pieces->cost = costText(false);
        pieces->preMarginCost = preMarginCost();
        Gtk::Widget* trailing = card_.hosted_.trailingSlot(kind_);
        pieces->menu = menu();
        Gtk::Widget* trail[] = {figures, confidenceBar, pieces->cost, pieces->preMarginCost, trailing, pieces->menu,
                                card_.hosted_.reviewSlot(kind_)};
        pieces->figures = dynamic_cast<LineItemPillStrip*>(figures);
        for (Gtk::Widget* piece : trail) {
            if (piece && piece != figures) pieces->afterFigures.push_back(piece);
        }
        Gtk::Widget* body = nullptr;
        if (nameLine && !below) {
            // The name and what sits beside it are a group of the line: one widget lays both out.
            title->set_hexpand(false);
            auto* line = Gtk::manage(new LineItemRowLine(10, 8));
            line->set_name("line_item_card_wide");
            for (Gtk::Widget* piece : lead) {
                if (piece) line->append(*piece);
            }
            if (type) {
                line->appendPill(std::move(type->look), std::move(type->key), std::move(type->tooltip),
                                 std::move(type->accessible));
            }
            line->appendToGroup(*title);
            for (Gtk::Widget* piece : besideTitle) {
                if (piece) line->appendToGroup(*piece);
            }
            if (tagIcon) {
                line->appendPillToGroup(std::move(tagIcon->look), std::move(tagIcon->key), std::move(tagIcon->tooltip),
                                        std::move(tagIcon->accessible));
            }
            for (Gtk::Widget* piece : trail) {
                if (piece) line->append(*piece);
            }
            pieces->line = line;
            body = line;
        } else {
            Gtk::Box* box = lineItemRowBox("line_item_card_wide", Gtk::ORIENTATION_HORIZONTAL, 10);
            pieces->box = box;
            for (Gtk::Widget* piece : lead) lineItemPack(*box, piece);
            if (type) {
                pieces->typeBadge = dynamic_cast<LineItemPill*>(typeBadge());
                lineItemPack(*box, pieces->typeBadge);
            }
            Gtk::Widget* block = title;
            if (nameLine) {
                title->set_hexpand(false);
                Gtk::Box* nameRow = lineItemRowBox("line_item_card_name_row", Gtk::ORIENTATION_HORIZONTAL, 8);
                lineItemPack(*nameRow, title);
                for (Gtk::Widget* piece : besideTitle) lineItemPack(*nameRow, piece);
                if (tagIcon) lineItemPack(*nameRow, tags());
                block = nameRow;
            }
            if (below) {
                title->set_hexpand(false);
                Gtk::Box* column = lineItemRowBox("line_item_card_block", Gtk::ORIENTATION_VERTICAL, 4);
                lineItemPack(*column, block);
                lineItemPack(*column, below);
                block = column;
            }
            block->set_valign(Gtk::ALIGN_CENTER);
            lineItemPack(*box, block, true);
            for (Gtk::Widget* piece : trail) lineItemPack(*box, piece);
            body = box;
        }
        body->show_all();
        // A description below the name has no cheap update; the host's widgets move between slots.
        const bool takesInputs = !below && !trailing && !card_.hosted_.review();
        if (takesInputs) {
            g_object_set_data_full(G_OBJECT(body->gobj()), kPiecesKey, pieces.release(),
                                   [](gpointer held) { delete static_cast<WidePieces*>(held); });
        }
        return body;
    }

public:
    // Brings pieces wide() built to these inputs; false, with nothing changed, when their shape differs.
    bool updateWide(WidePieces& pieces) {
        const auto summary = resolveLineItemGrounding(item_);
        const std::vector<LineItemTag> displayTags = lineItemTagsForDisplay(item_);
        if (wideShape(summary.has_value(), !displayTags.empty()) != pieces.shape) return false;
        if (pieces.checkbox) {
            pieces.checkbox->setInputs(in_.selectionState, in_.selectsChildren,
                                       in_.selectionState.value_or(item_.isSelected), in_.onSelectionChanged);
        }
        if (pieces.toggle) {
            pieces.toggle->setInputs(in_.isExpanded, scheme_.primary, "Collapse line item", "Expand line item",
                                     in_.onToggleExpand);
        }
        if (pieces.spinner) pieces.spinner->set_tooltip_text(std::string(processingStatusLabel(*spinningStatus())));
        if (std::optional<LineItemPillEntry> type = typeBadgeEntry()) {
            if (pieces.line) {
                pieces.line->updatePainted(type->key, std::move(type->look), type->key, std::move(type->tooltip),
                                           std::move(type->accessible));
            } else if (pieces.typeBadge) {
                // As the kit's pill makes it: the tooltip and name are never empty here.
                pieces.typeBadge->setSpec(std::move(type->look));
                pieces.typeBadge->set_tooltip_text(type->tooltip);
                pieces.typeBadge->setAccessible(type->accessible);
            }
        }
        lineItemUpdateTextLabel(*pieces.name, "line_item_card_name", lineItemCardDisplayName(item_), 14, 600,
                                scheme_.onSurface, 1);
        if (pieces.grounding) pieces.grounding->update(theme_, *summary, false);
        if (pieces.warning) {
            LineItemsComponents::updateWarningTag(*pieces.warning, theme_, *item_.warningMessage, warningOptions());
        }
        if (std::optional<LineItemPillEntry> tagIcon = lineItemTagChipsEntry(theme_, displayTags); tagIcon && pieces.line) {
            pieces.line->updatePainted(tagIcon->key, std::move(tagIcon->look), tagIcon->key,
                                       std::move(tagIcon->tooltip), std::move(tagIcon->accessible));
        }
        if (pieces.confidence) {
            // As the kit's pill makes it: heard as its text.
            const ConfidenceReading reading = confidenceReading(theme_, *item_.confidenceScore, true);
            pieces.confidence->setSpec(confidencePill(theme_, reading));
            pieces.confidence->setAccessible(pieces.confidence->pillSpec().text());
        }
        if (pieces.figures) {
            std::vector<LineItemPillEntry> figures = figureEntries();
            if (!sameChips(figures, pieces.figures->entries())) replaceFigures(pieces, std::move(figures));
        }
        lineItemUpdateCostLabel(*pieces.cost, card_, "line_item_card_cost", cost(), 16, scheme_.primary, false);
        if (pieces.preMarginCost) {
            lineItemUpdateTextLabel(*pieces.preMarginCost, "line_item_pre_margin_cost", *preMarginCostText(), 10, 400,
                                    preMarginCostColor());
        }
        lineItemUpdateRowMenu(*pieces.menu, theme_, menuActions());
        return true;
    }

private:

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
    // A row handed to another item may be renamed after its layout was built.
    property_name().signal_changed().connect([this] {
        if (Gtk::Widget* layout = activeLayout()) engine::ui::setTestKey(*layout, get_name() + "_tap");
    });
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
    dropBuilt();
    refreshSurface();
    relayout();
}

void LineItemCard::dropBuilt() {
    hosted_.detach();
    dropLayouts();
}

bool LineItemCard::takeInputsInPlace(LineItemCardInputs& inputs) {
    const int kind = static_cast<int>(LineItemCardLayout::wide);
    Gtk::Widget* layout = activeLayout();
    if (!layout || activeKind() != kind) return false;
    auto* pieces = static_cast<WidePieces*>(g_object_get_data(G_OBJECT(layout->gobj()), kPiecesKey));
    if (!pieces) return false;
    // The width that chose the layout chooses it again unless the configuration turns the layouts off.
    if (inputs.config.usesUnifiedLayout() != inputs_.config.usesUnifiedLayout()) return false;
    // The host's widgets move between slots as the layouts are built: a row holding any is built afresh.
    if (inputs.trailing || inputs.reviewButton || hosted_.trailing() || hosted_.review()) return false;
    if (!inputs.lineItem) inputs.lineItem = std::make_shared<vondi::LineItem>();
    if (!Builder(*this, kind, inputs).updateWide(*pieces)) return false;
    dropOtherLayouts(kind);
    inputs_ = std::move(inputs);
    setOnTap(inputs_.onTap);
    // The row's tap region is found by the card's name, which the host may have changed with the row.
    engine::ui::setTestKey(*layout, get_name() + "_tap");
    refreshSurface();
    layoutTookInputs();
    return true;
}

void LineItemCard::setInputs(LineItemCardInputs inputs) {
    if (!inputs.lineItem) inputs.lineItem = std::make_shared<vondi::LineItem>();
    if (takeInputsInPlace(inputs)) return;
    dropBuilt();
    inputs_ = std::move(inputs);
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
    return Builder(*this, kind, inputs_).build();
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
