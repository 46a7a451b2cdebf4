#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"

#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace quillory {

using vondi::AppThemeData;
using vondi::Argb;

namespace {

constexpr int kNarrow = 0;
constexpr int kWide = 1;
// Between the figures of a wide group row.
constexpr int kFigureSpacing = 8;

}  // namespace

// What one build computes once, and the pieces both layouts draw from it.
class LineItemGroupHeader::Builder {
public:
    Builder(LineItemGroupHeader& header, int kind)
        : header_(header),
          kind_(kind),
          in_(header.inputs_),
          group_(*header.inputs_.lineItem),
          theme_(vondi::appThemeOf(header)),
          scheme_(theme_.colorScheme),
          cost_(group_.cost().value_or(0)),
          subtree_(in_.subtree ? *in_.subtree : lineItemGroupSubtree(group_)),
          breakdown_(std::move(subtree_.costBreakdown)),
          accent_(LineItemsComponents::depthAccent(header, in_.depth)),
          tags_(lineItemTagsForDisplay(group_)),
          grounding_(std::move(subtree_.grounding)),
          warnings_(lineItemGroupWarnings(subtree_.warningMessages)),
          leafOnly_(lineItemGroupHasOnlyLeaves(group_)) {}

    Gtk::Widget* build() { return kind_ == kWide ? wide() : narrow(); }

private:
    Gtk::Widget* checkbox() {
        if (!in_.onSelectionChanged) return nullptr;
        return Gtk::manage(new LineItemCheckbox("line_item_group_checkbox", in_.selectionState, in_.selectsChildren,
                                                in_.selectionState.value_or(false), in_.onSelectionChanged));
    }
    Gtk::Widget* toggle() {
        auto* toggle = Gtk::manage(new LineItemChevronToggle("line_item_group_toggle", in_.isExpanded, accent_,
                                                             "Collapse group", "Expand group", in_.onToggleExpand));
        header_.toggles_.push_back(toggle);
        return toggle;
    }
    Gtk::Widget* name() {
        Gtk::Label* label =
            lineItemTextLabel("line_item_group_name", lineItemGroupName(group_), 14, 700, scheme_.onSurface, 2);
        label->set_hexpand(true);
        return label;
    }
    Gtk::Widget* menu() {
        return lineItemRowMenu(theme_, {.item = in_.lineItem,
                                        .onEdit = in_.onEdit,
                                        .onCreateChild = in_.onCreateChild,
                                        .onShowDetails = in_.onShowDetails,
                                        .onDelete = in_.onDelete});
    }
    Gtk::Widget* costLabel(bool ellipsize) {
        return lineItemCostLabel(header_, "line_item_group_cost", cost_, 14, accent_, ellipsize);
    }
    Gtk::Widget* groundingBadge() {
        return grounding_ ? Gtk::manage(new LineItemGroundingBadge(theme_, *grounding_)) : nullptr;
    }
    Gtk::Widget* warningTag() {
        if (warnings_.count == 0) return nullptr;
        return LineItemsComponents::buildWarningTag(theme_, warnings_.text, {.warningCount = warnings_.count});
    }
    Gtk::Widget* tagChips() { return lineItemTagChipsIcon(theme_, tags_); }
    Gtk::Widget* quantityChip() {
        if (!lineItemGroupHasVisibleQuantity(group_)) return nullptr;
        const std::string text = LineItemsComponents::formatQuantityWithUnit(lineItemCardUnit(group_), *group_.quantity);
        return lineItemChip("line_item_group_quantity_chip", text, scheme_.tertiary,
                            vondi::withOpacity(scheme_.tertiaryContainer, 0.3));
    }
    Gtk::Widget* rateChip() {
        if (!leafOnly_ || !group_.unitPrice) return nullptr;
        return lineItemChip("line_item_group_rate_chip", lineItemCardRateText(vondi::currencySymbol(header_), group_),
                            scheme_.primary, vondi::withOpacity(scheme_.primaryContainer, 0.3));
    }
    Gtk::Widget* marginChip() {
        if (!group_.margin) return nullptr;
        return lineItemNameAsTestKey(
            LineItemsComponents::buildMarginChip(header_, theme_, in_.showMarkup, *group_.margin));
    }
    Gtk::Widget* preMarginCost() {
        const auto text = lineItemPreMarginCostText(vondi::currencySymbol(header_), in_.showMarkup,
                                                    in_.showPreMarginCost, group_.costBeforeMargin);
        if (!text) return nullptr;
        return lineItemTextLabel("line_item_pre_margin_cost", *text, 10, 400, vondi::withOpacity(scheme_.onSurface, 0.6));
    }

    Gtk::Widget* narrow() {
        auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        body->set_name("line_item_group_narrow");
        auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        first->set_name("line_item_group_first_row");
        lineItemPack(*first, checkbox());
        lineItemPack(*first, toggle());
        lineItemPack(*first, name(), true);
        lineItemPack(*first, header_.hosted_.trailingSlot(kind_));
        lineItemPack(*first, menu());
        body->pack_start(*first, false, false);

        auto* chips = Gtk::manage(new vondi::DocTagWrap(8, 6, Gtk::ALIGN_START));
        chips->set_name("line_item_group_chips");
        chips->set_margin_start(26);
        lineItemPack(*chips, costLabel(true));
        lineItemPack(*chips, groundingBadge());
        lineItemPack(*chips, warningTag());
        lineItemPack(*chips, tagChips());
        lineItemPack(*chips, quantityChip());
        lineItemPack(*chips, rateChip());
        lineItemPack(*chips, marginChip());
        lineItemPack(*chips, preMarginCost());
        if (group_.location && !group_.location->empty()) {
            lineItemPack(*chips, LineItemsComponents::buildLocationBadge(*group_.location, theme_));
        }
        if (group_.confidenceScore) {
            lineItemPack(*chips, LineItemsComponents::buildConfidenceBar(theme_, *group_.confidenceScore, &header_));
        }
        for (const auto& [type, amount] : breakdown_) {
            lineItemPack(*chips, LineItemsComponents::buildCostBreakdownItem(header_, amount, theme_, type));
        }
        body->pack_start(*chips, false, false);
        if (Gtk::Box* review = header_.hosted_.reviewSlot(kind_)) {
            review->set_margin_start(26);
            body->pack_start(*review, false, false);
        }
        body->show_all();
        return body;
    }

    Gtk::Widget* wide() {
        // The name, its count and its badges are a group of the line: one widget lays both out.
        auto* body = Gtk::manage(new LineItemRowLine(10, 8));
        body->set_name("line_item_group_wide");
        auto pack = [body](Gtk::Widget* widget) {
            if (widget) body->append(*widget);
        };
        auto group = [body](Gtk::Widget* widget) {
            if (widget) body->appendToGroup(*widget);
        };
        pack(checkbox());
        pack(toggle());
        Gtk::Widget* title = name();
        title->set_hexpand(false);
        group(title);
        if (!group_.childLineItems.empty()) {
            PillSpec pill = tintedPill(accent_, 0.12, std::nullopt);
            pill.runs = {{std::to_string(group_.childLineItems.size()), accent_, 600, 10}};
            // Painted by the line: the count takes no input.
            body->appendPillToGroup(std::move(pill), "line_item_group_child_count");
        }
        group(groundingBadge());
        if (warnings_.count > 0) {
            // Painted by the line: it keeps its focus stop, its hover and its popover there.
            LineItemPillEntry tag =
                LineItemsComponents::warningTagEntry(theme_, warnings_.text, {.warningCount = warnings_.count});
            body->appendControlToGroup(std::move(tag.look), std::move(tag.key), std::move(tag.accessible),
                                       LineItemsComponents::warningTagControl(theme_, warnings_.text));
        }
        if (auto tagIcon = lineItemTagChipsEntry(theme_, tags_)) {
            // Painted by the line too: the icon takes no input.
            body->appendPillToGroup(std::move(tagIcon->look), std::move(tagIcon->key), std::move(tagIcon->tooltip),
                                    std::move(tagIcon->accessible));
        }

        std::vector<Gtk::Widget*> pieces;
        for (Gtk::Widget* piece : {quantityChip(), rateChip(), marginChip()}) {
            if (piece) pieces.push_back(piece);
        }
        // A breakdown with no amount to show paints nothing; it only takes the wrap's spacing.
        const bool emptyBreakdown = !breakdown_.empty() && std::none_of(breakdown_.begin(), breakdown_.end(),
                                                                         [](const auto& entry) { return entry.second > 0; });
        if (!breakdown_.empty() && !emptyBreakdown) {
            pieces.push_back(LineItemsComponents::buildCostBreakdownRow(header_, breakdown_, theme_, 220));
        }
        Gtk::Widget* cost = costLabel(false);
        cost->set_halign(Gtk::ALIGN_END);
        // The cost alone sits where a column of it alone would: the column only holds a second line.
        Gtk::Widget* totals = cost;
        if (Gtk::Widget* before = preMarginCost()) {
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            column->set_name("line_item_group_totals");
            lineItemPack(*column, cost);
            before->set_halign(Gtk::ALIGN_END);
            lineItemPack(*column, before);
            totals = column;
        }
        if (pieces.empty()) {
            // Alone, the totals sit where a wrap of them alone would put them: centred, at the end,
            // after the spacing an empty breakdown took.
            totals->set_halign(Gtk::ALIGN_END);
            totals->set_valign(Gtk::ALIGN_CENTER);
            if (emptyBreakdown) totals->set_margin_start(kFigureSpacing);
            pack(totals);
        } else {
            auto* figures = Gtk::manage(new vondi::DocTagWrap(kFigureSpacing, 6, Gtk::ALIGN_END));
            figures->set_name("line_item_group_figures");
            figures->set_valign(Gtk::ALIGN_CENTER);
            for (Gtk::Widget* piece : pieces) lineItemPack(*figures, piece);
            if (emptyBreakdown) lineItemPack(*figures, LineItemsComponents::buildCostBreakdownRow(header_, breakdown_, theme_, 220));
            lineItemPack(*figures, totals);
            pack(figures);
        }
        pack(header_.hosted_.trailingSlot(kind_));
        pack(menu());
        pack(header_.hosted_.reviewSlot(kind_));
        body->show_all();
        return body;
    }

    LineItemGroupHeader& header_;
    int kind_;
    const LineItemGroupHeaderInputs& in_;
    const vondi::LineItem& group_;
    const AppThemeData& theme_;
    const vondi::ColorScheme& scheme_;
    double cost_;
    // The subtree walked once; its parts move into the members below.
    LineItemGroupSubtree subtree_;
    vondi::OrderedMap<vondi::LineItemType, double> breakdown_;
    Argb accent_;
    std::vector<LineItemTag> tags_;
    std::optional<LineItemGroundingSummary> grounding_;
    LineItemGroupWarnings warnings_;
    bool leafOnly_;
};

LineItemGroupHeader::LineItemGroupHeader(engine::Ref ref, LineItemGroupHeaderInputs inputs)
    : LineItemCardFrame(std::move(ref), "line_item_group_header") {
    adopt(std::move(inputs));
}

LineItemGroupHeader::~LineItemGroupHeader() {
    hosted_.release();
    toggles_.clear();
    dropLayouts();
}

void LineItemGroupHeader::setInputs(LineItemGroupHeaderInputs inputs) {
    hosted_.detach();
    toggles_.clear();
    dropLayouts();
    adopt(std::move(inputs));
    relayout();
}

void LineItemGroupHeader::onMount() {
    // Colours are taken when the rows are built: a new look builds them again.
    themeChanged_ = vondi::listenAppTheme(*this, [this](const AppThemeData&) {
        hosted_.detach();
        toggles_.clear();
        dropLayouts();
        relayout();
    });
}

void LineItemGroupHeader::adopt(LineItemGroupHeaderInputs inputs) {
    inputs_ = std::move(inputs);
    if (!inputs_.lineItem) inputs_.lineItem = std::make_shared<vondi::LineItem>();
    hosted_.take(inputs_.trailing, inputs_.reviewButton);
    setOnTap(inputs_.onTap);
    setSurface(LineItemsComponents::depthSurface(*this, inputs_.depth), depthIndent(inputs_.depth), 12, 10);
}

void LineItemGroupHeader::setExpanded(bool expanded) {
    inputs_.isExpanded = expanded;
    for (LineItemChevronToggle* toggle : toggles_) toggle->setExpanded(expanded);
}

// Lists give rows their full width.
int LineItemGroupHeader::kindBeforeWidth() const { return kWide; }

int LineItemGroupHeader::kindForWidth(int width) const { return lineItemGroupHeaderIsWide(width) ? kWide : kNarrow; }

Gtk::Widget* LineItemGroupHeader::buildKind(int kind) {
    setSurface(LineItemsComponents::depthSurface(*this, inputs_.depth), depthIndent(inputs_.depth), 12, 10);
    return Builder(*this, kind).build();
}

void LineItemGroupHeader::kindShown(int kind, Gtk::Widget&) { hosted_.show(kind); }

}  // namespace quillory
