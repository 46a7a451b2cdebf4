/*
 * Shows a group line item as a header row, in a narrow or a wide layout, and keeps the built row
 * when new inputs change only what its pieces display. A Builder reads the header's adopted inputs
 * and either builds a layout, leaving a Pieces record in the header for that kind, or brings an
 * existing record up to date. setInputs picks the way: a row of equal RowShape is updated in
 * place, otherwise the layouts are dropped and built again. Inputs must be adopted before a
 * Builder is made, because it holds references into them.
 */
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"

#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"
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

// The kinds double as indices into pieces_, and setInputs reaches the other one as 1 - kind, so
// they must stay 0 and 1.
constexpr int kNarrow = 0;
constexpr int kWide = 1;
// Between the figures of a wide group row.
constexpr int kFigureSpacing = 8;

// Which pieces a row has: rows alike in these differ only in what the pieces show.
struct RowShape {
    bool checkbox = false;
    bool childCount = false;
    bool grounding = false;
    bool warning = false;
    bool tagIcon = false;
    bool quantity = false;
    bool rate = false;
    bool margin = false;
    // At most one of breakdown and emptyBreakdown is set; both stay false for a breakdown without
    // entries and for the narrow row.
    bool breakdown = false;
    bool emptyBreakdown = false;
    bool preMargin = false;
    // The narrow row's: pieces it has no update for, and its breakdown's types in order.
    bool location = false;
    bool confidence = false;
    // Order counts: updateNarrow pairs pills with amounts by position, so the same types in
    // another order must compare unequal.
    std::vector<vondi::LineItemType> breakdownTypes;
    bool operator==(const RowShape&) const = default;
};

// A pill widget shown as the kit's pill maker would make it anew with these.
void showPill(LineItemPill& pill, PillSpec look, const std::string& tooltip, const std::string& accessible) {
    // Worked out before look is moved from below. The spoken text falls back from accessible to
    // tooltip to the pill's own text: the margin chip passes no accessible text, so its tooltip is
    // heard, or its text when the tooltip is empty too.
    const std::string heard = accessible.empty() ? (tooltip.empty() ? look.text() : tooltip) : accessible;
    pill.setSpec(std::move(look));
    // The tooltip is cleared only when there is one and set only when it differs, so an unchanged
    // pill keeps the one it has.
    if (tooltip.empty()) {
        if (pill.get_has_tooltip()) pill.set_tooltip_text({});
    } else if (pill.get_tooltip_text() != tooltip) {
        pill.set_tooltip_text(tooltip);
    }
    pill.setAccessible(heard);
}

// Two strips are the same when length, order, keys and texts agree. Colours are not compared; a
// theme change rebuilds the whole row through onMount.
bool samePills(const std::vector<LineItemPillEntry>& a, const std::vector<LineItemPillEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LineItemPillEntry& x, const LineItemPillEntry& y) {
        return x.key == y.key && x.tooltip == y.tooltip && x.accessible == y.accessible && x.look.text() == y.look.text();
    });
}

}  // namespace

// The pieces of a layout as built, to bring them to new inputs.
struct LineItemGroupHeader::Pieces {
    // Borrowed, like the other widget pointers here: the containers own the widgets, so a record
    // has to be reset whenever its layout is dropped. A pointer stays null when the row lacks the
    // piece or when the wide line paints it itself.
    Gtk::Widget* layout = nullptr;
    RowShape shape;
    LineItemRowLine* line = nullptr;
    LineItemCheckbox* checkbox = nullptr;
    LineItemChevronToggle* toggle = nullptr;
    Gtk::Label* name = nullptr;
    LineItemPill* grounding = nullptr;
    // Compared with the new summary on update, so an unchanged badge is not redone.
    std::optional<LineItemGroundingSummary> groundingShown;
    // The key the wide line holds the tag icon under at present; the next update passes it to name
    // the icon to replace.
    std::string tagKey;
    LineItemPill* quantity = nullptr;
    LineItemPill* rate = nullptr;
    LineItemPill* margin = nullptr;
    LineItemPillStrip* breakdown = nullptr;
    // Null when the totals stand alone in the line. It is set whenever breakdown is, which
    // replaceBreakdown relies on.
    vondi::DocTagWrap* figures = nullptr;
    // Either the cost label itself or the column that holds it above the pre-margin cost.
    Gtk::Widget* totals = nullptr;
    Gtk::Label* cost = nullptr;
    Gtk::Label* preMargin = nullptr;
    LineItemActionMenu* menu = nullptr;
    // The narrow row's own.
    Gtk::Widget* warningTag = nullptr;
    LineItemPill* tagIcon = nullptr;
    std::vector<LineItemPill*> breakdownItems;
};

// What one build computes once, and the pieces both layouts draw from it.
class LineItemGroupHeader::Builder {
public:
    // Members are initialised in the order of their declarations, and later ones read earlier
    // ones: scheme_ needs theme_, breakdown_ and grounding_ move parts out of subtree_, and
    // tagIcon_ needs tags_. Reordering the fields would read members not yet set. A subtree given
    // with the inputs is copied by the conditional, so these moves leave the inputs' own one
    // intact.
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
          leafOnly_(lineItemGroupHasOnlyLeaves(group_)),
          tagIcon_(kind == kWide ? lineItemTagChipsEntry(theme_, tags_) : std::nullopt) {}

    Gtk::Widget* build() { return kind_ == kWide ? wide() : narrow(); }

    // The built row brought to these inputs, when they give the same pieces; false (and
    // nothing touched) otherwise.
    bool update(Pieces& pieces) {
        // An update cannot add, remove or reorder pieces, and the location badge and confidence
        // bar are not refreshed by it. Such cases are refused before the first widget is touched,
        // and the caller rebuilds.
        if (shape() != pieces.shape || pieces.shape.location || pieces.shape.confidence) return false;
        const RowShape& shape = pieces.shape;
        if (shape.checkbox) {
            pieces.checkbox->setInputs(in_.selectionState, in_.selectsChildren, in_.selectionState.value_or(false),
                                       in_.onSelectionChanged);
        }
        pieces.toggle->setInputs(in_.isExpanded, accent_, "Collapse group", "Expand group", in_.onToggleExpand);
        // The size, weight and colour repeat those in name(), and the calls below repeat those of
        // their builders; if they drift apart, an updated row looks different from a rebuilt one.
        lineItemUpdateTextLabel(*pieces.name, "line_item_group_name", lineItemGroupName(group_), 14, 700,
                                scheme_.onSurface, 2);
        if (kind_ == kNarrow) {
            updateNarrow(pieces);
        } else {
            updateWide(pieces);
        }
        // Whole summaries are compared, notes and attributed item included, because the tooltip
        // tells more than the band. Equal shapes guarantee that both the badge and the summary
        // exist here.
        if (shape.grounding && pieces.groundingShown != grounding_) {
            const std::string text = groundingTooltip(*grounding_);
            showPill(*pieces.grounding, groundingBadgePill(theme_, *grounding_, false), text, text);
            pieces.groundingShown = grounding_;
        }
        if (shape.quantity) {
            LineItemPillEntry chip = quantityEntry();
            showPill(*pieces.quantity, std::move(chip.look), {}, chip.accessible);
        }
        if (shape.rate) {
            LineItemPillEntry chip = rateEntry();
            showPill(*pieces.rate, std::move(chip.look), {}, chip.accessible);
        }
        if (shape.margin) {
            LineItemPillEntry chip = LineItemsComponents::marginChipEntry(theme_, in_.showMarkup, *group_.margin);
            showPill(*pieces.margin, std::move(chip.look), chip.tooltip, {});
        }
        if (shape.preMargin) {
            lineItemUpdateTextLabel(*pieces.preMargin, "line_item_pre_margin_cost", *preMarginText(), 10, 400,
                                    vondi::withOpacity(scheme_.onSurface, 0.6));
        }
        lineItemUpdateRowMenu(*pieces.menu, theme_, rowActions());
        return true;
    }

private:
    void updateNarrow(Pieces& pieces) {
        const RowShape& shape = pieces.shape;
        // The final true matches costLabel(true) in narrow(); the wide row passes false in both
        // places.
        lineItemUpdateCostLabel(*pieces.cost, header_, "line_item_group_cost", cost_, 14, accent_, true);
        if (shape.warning) {
            LineItemsComponents::updateWarningTag(*pieces.warningTag, theme_, warnings_.text,
                                                  {.warningCount = warnings_.count});
        }
        if (shape.tagIcon) {
            // tagIcon_ is filled for the wide kind only, so the narrow row makes its entry here.
            std::optional<LineItemPillEntry> icon = lineItemTagChipsEntry(theme_, tags_);
            showPill(*pieces.tagIcon, std::move(icon->look), icon->tooltip, icon->accessible);
        }
        // The shape check has already matched the types and their order, so the index stays inside
        // breakdownItems and each amount lands on the pill of its own type. With two types, at
        // takes the values 0 and 1.
        std::size_t at = 0;
        for (const auto& [type, amount] : breakdown_) {
            LineItemPillEntry entry = LineItemsComponents::costBreakdownItemEntry(header_, amount, theme_, type);
            showPill(*pieces.breakdownItems[at++], std::move(entry.look), entry.tooltip, {});
        }
    }

    void updateWide(Pieces& pieces) {
        const RowShape& shape = pieces.shape;
        if (shape.childCount) pieces.line->updatePainted(kChildCountKey, childCountPill(), kChildCountKey);
        if (shape.warning) {
            LineItemPillEntry tag = warningEntry();
            pieces.line->updateControl("line_item_warning_tag", std::move(tag.look), std::move(tag.key),
                                       std::move(tag.accessible),
                                       LineItemsComponents::warningTagControl(theme_, warnings_.text));
        }
        if (shape.tagIcon) {
            LineItemPillEntry& icon = *tagIcon_;
            // Copied before icon.key is moved away. The call still needs the old key in
            // pieces.tagKey, so the new one is recorded only after it.
            const std::string key = icon.key;
            pieces.line->updatePainted(pieces.tagKey, std::move(icon.look), std::move(icon.key), std::move(icon.tooltip),
                                       std::move(icon.accessible));
            pieces.tagKey = key;
        }
        if (shape.breakdown) {
            auto entries = LineItemsComponents::costBreakdownEntries(header_, breakdown_, theme_);
            // Replacing the strip takes widgets out of the wrap and puts them back, so it is done
            // only when a key or a text differs.
            if (!samePills(entries, pieces.breakdown->entries())) replaceBreakdown(pieces);
        }
        lineItemUpdateCostLabel(*pieces.cost, header_, "line_item_group_cost", cost_, 14, accent_, false);
    }

    static constexpr const char* kChildCountKey = "line_item_group_child_count";

    // These tests have to agree with the conditions under which the builders make a piece, because
    // update dereferences widget pointers and optionals on the strength of the flags alone. Fields
    // that belong to the other kind keep their defaults, which cannot upset the comparison, as
    // both shapes are of the same kind.
    RowShape shape() const {
        RowShape shape;
        shape.checkbox = static_cast<bool>(in_.onSelectionChanged);
        shape.grounding = grounding_.has_value();
        shape.warning = warnings_.count > 0;
        shape.tagIcon = !tags_.empty();
        shape.quantity = lineItemGroupHasVisibleQuantity(group_);
        shape.rate = leafOnly_ && group_.unitPrice.has_value();
        shape.margin = group_.margin.has_value();
        shape.preMargin = preMarginText().has_value();
        if (kind_ == kNarrow) {
            shape.location = group_.location && !group_.location->empty();
            shape.confidence = group_.confidenceScore.has_value();
            for (const auto& entry : breakdown_) shape.breakdownTypes.push_back(entry.first);
        } else {
            shape.childCount = !group_.childLineItems.empty();
            // Settled first, since the breakdown flag on the next line depends on it.
            shape.emptyBreakdown = emptyBreakdown();
            shape.breakdown = !breakdown_.empty() && !shape.emptyBreakdown;
        }
        return shape;
    }
    // A breakdown with no amount to show paints nothing; it only takes the wrap's spacing.
    bool emptyBreakdown() const {
        // Amounts of 0 and -5 count as empty, 0 and 12 do not. A breakdown without entries gives
        // false, so no spacing is kept for it.
        return !breakdown_.empty() &&
               std::none_of(breakdown_.begin(), breakdown_.end(), [](const auto& entry) { return entry.second > 0; });
    }
    PillSpec childCountPill() const {
        PillSpec pill = tintedPill(accent_, 0.12, std::nullopt);
        pill.runs = {{std::to_string(group_.childLineItems.size()), accent_, 600, 10}};
        return pill;
    }
    LineItemPillEntry warningEntry() const {
        return LineItemsComponents::warningTagEntry(theme_, warnings_.text, {.warningCount = warnings_.count});
    }
    // Dereferences the quantity, so it may be called only when lineItemGroupHasVisibleQuantity
    // holds, which shape() records as the quantity flag. quantityChip makes the same chip as a
    // widget: a change of key, text or colour belongs in both.
    LineItemPillEntry quantityEntry() const {
        const std::string text = LineItemsComponents::formatQuantityWithUnit(lineItemCardUnit(group_), *group_.quantity);
        return lineItemChipEntry("line_item_group_quantity_chip", text, scheme_.tertiary,
                                 vondi::withOpacity(scheme_.tertiaryContainer, 0.3));
    }
    LineItemPillEntry rateEntry() const {
        return lineItemChipEntry("line_item_group_rate_chip", lineItemCardRateText(vondi::currencySymbol(header_), group_),
                                 scheme_.primary, vondi::withOpacity(scheme_.primaryContainer, 0.3));
    }
    // The shape, the build and the update all ask here, so they agree on whether the row has a
    // pre-margin line.
    std::optional<std::string> preMarginText() const {
        return lineItemPreMarginCostText(vondi::currencySymbol(header_), in_.showMarkup, in_.showPreMarginCost,
                                         group_.costBeforeMargin);
    }
    LineItemRowActions rowActions() const {
        return {.item = in_.lineItem,
                .onEdit = in_.onEdit,
                .onCreateChild = in_.onCreateChild,
                .onShowDetails = in_.onShowDetails,
                .onDelete = in_.onDelete};
    }
    // The strip of amounts goes for a new one, where it was: before the totals.
    void replaceBreakdown(Pieces& pieces) {
        // The 220 is the one wide() passes, so a replaced strip is made like a freshly built one.
        auto* strip = static_cast<LineItemPillStrip*>(LineItemsComponents::buildCostBreakdownRow(header_, breakdown_, theme_, 220));
        vondi::DocTagWrap& figures = *pieces.figures;
        Gtk::Widget& totals = *pieces.totals;
        // Removing the totals drops the wrap's reference, which may be the last and would destroy
        // the cost label with them. This extra reference carries them across the move.
        totals.reference();
        figures.remove(*pieces.breakdown);
        // The totals leave and return because append adds at the end, and they have to come after
        // the new strip.
        figures.remove(totals);
        figures.append(*strip);
        figures.append(totals);
        totals.unreference();
        // GTK 3 widgets start out hidden, and the show_all of the build ran before this strip
        // existed.
        strip->show_all();
        pieces.breakdown = strip;
    }

    LineItemCheckbox* checkbox() {
        // Without a callback no one would hear of a selection, so the row gets no checkbox.
        if (!in_.onSelectionChanged) return nullptr;
        return Gtk::manage(new LineItemCheckbox("line_item_group_checkbox", in_.selectionState, in_.selectsChildren,
                                                in_.selectionState.value_or(false), in_.onSelectionChanged));
    }
    LineItemChevronToggle* toggle() {
        auto* toggle = Gtk::manage(new LineItemChevronToggle("line_item_group_toggle", in_.isExpanded, accent_,
                                                             "Collapse group", "Expand group", in_.onToggleExpand));
        // Registered so that setExpanded reaches the toggles of both layouts. The list owns
        // nothing, so it must be cleared or cut down wherever layouts are dropped.
        header_.toggles_.push_back(toggle);
        return toggle;
    }
    Gtk::Label* name() {
        Gtk::Label* label =
            lineItemTextLabel("line_item_group_name", lineItemGroupName(group_), 14, 700, scheme_.onSurface, 2);
        // Lets the name take the spare width of the narrow row; wide() switches this off again.
        label->set_hexpand(true);
        return label;
    }
    LineItemActionMenu* menu() { return lineItemRowMenu(theme_, rowActions()); }
    Gtk::Label* costLabel(bool ellipsize) {
        return lineItemCostLabel(header_, "line_item_group_cost", cost_, 14, accent_, ellipsize);
    }
    LineItemPill* groundingBadge() {
        return grounding_ ? Gtk::manage(new LineItemGroundingBadge(theme_, *grounding_)) : nullptr;
    }
    Gtk::Widget* warningTag() {
        if (warnings_.count == 0) return nullptr;
        return LineItemsComponents::buildWarningTag(theme_, warnings_.text, {.warningCount = warnings_.count});
    }
    LineItemPill* tagChips() { return lineItemTagChipsIcon(theme_, tags_); }
    LineItemPill* quantityChip() {
        if (!lineItemGroupHasVisibleQuantity(group_)) return nullptr;
        const std::string text = LineItemsComponents::formatQuantityWithUnit(lineItemCardUnit(group_), *group_.quantity);
        return lineItemChip("line_item_group_quantity_chip", text, scheme_.tertiary,
                            vondi::withOpacity(scheme_.tertiaryContainer, 0.3));
    }
    LineItemPill* rateChip() {
        if (!leafOnly_ || !group_.unitPrice) return nullptr;
        return lineItemChip("line_item_group_rate_chip", lineItemCardRateText(vondi::currencySymbol(header_), group_),
                            scheme_.primary, vondi::withOpacity(scheme_.primaryContainer, 0.3));
    }
    LineItemPill* marginChip() {
        if (!group_.margin) return nullptr;
        return static_cast<LineItemPill*>(lineItemNameAsTestKey(
            LineItemsComponents::buildMarginChip(header_, theme_, in_.showMarkup, *group_.margin)));
    }
    Gtk::Label* preMarginCost() {
        const auto text = preMarginText();
        if (!text) return nullptr;
        return lineItemTextLabel("line_item_pre_margin_cost", *text, 10, 400, vondi::withOpacity(scheme_.onSurface, 0.6));
    }

    // The controls and the name share the first row, the cost and the chips wrap below it, and the
    // host's review slot comes last. Each piece is recorded as it is packed, and the finished
    // record goes to the header at the end, where it replaces any earlier one of this kind.
    Gtk::Widget* narrow() {
        auto pieces = std::make_unique<Pieces>();
        pieces->shape = shape();
        auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        body->set_name("line_item_group_narrow");
        pieces->layout = body;
        auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        first->set_name("line_item_group_first_row");
        lineItemPack(*first, pieces->checkbox = checkbox());
        lineItemPack(*first, pieces->toggle = toggle());
        lineItemPack(*first, pieces->name = name(), true);
        lineItemPack(*first, header_.hosted_.trailingSlot(kind_));
        lineItemPack(*first, pieces->menu = menu());
        body->pack_start(*first, false, false);

        auto* chips = Gtk::manage(new vondi::DocTagWrap(8, 6, Gtk::ALIGN_START));
        chips->set_name("line_item_group_chips");
        // The same 26 indents the review slot below, so the two line up.
        chips->set_margin_start(26);
        lineItemPack(*chips, pieces->cost = costLabel(true));
        lineItemPack(*chips, pieces->grounding = groundingBadge());
        pieces->groundingShown = grounding_;
        lineItemPack(*chips, pieces->warningTag = warningTag());
        lineItemPack(*chips, pieces->tagIcon = tagChips());
        lineItemPack(*chips, pieces->quantity = quantityChip());
        lineItemPack(*chips, pieces->rate = rateChip());
        lineItemPack(*chips, pieces->margin = marginChip());
        lineItemPack(*chips, pieces->preMargin = preMarginCost());
        if (group_.location && !group_.location->empty()) {
            lineItemPack(*chips, LineItemsComponents::buildLocationBadge(*group_.location, theme_));
        }
        if (group_.confidenceScore) {
            lineItemPack(*chips, LineItemsComponents::buildConfidenceBar(theme_, *group_.confidenceScore, &header_));
        }
        for (const auto& [type, amount] : breakdown_) {
            Gtk::Widget* item = LineItemsComponents::buildCostBreakdownItem(header_, amount, theme_, type);
            // Collected in breakdown order, which updateNarrow counts on.
            pieces->breakdownItems.push_back(static_cast<LineItemPill*>(item));
            lineItemPack(*chips, item);
        }
        body->pack_start(*chips, false, false);
        if (Gtk::Box* review = header_.hosted_.reviewSlot(kind_)) {
            review->set_margin_start(26);
            body->pack_start(*review, false, false);
        }
        body->show_all();
        header_.pieces_[kNarrow] = std::move(pieces);
        return body;
    }

    Gtk::Widget* wide() {
        // The name, its count and its badges are a group of the line: one widget lays both out.
        auto* body = Gtk::manage(new LineItemRowLine(10, 8));
        body->set_name("line_item_group_wide");
        auto pieces = std::make_unique<Pieces>();
        pieces->layout = body;
        pieces->line = body;
        pieces->shape = shape();
        const RowShape& shape = pieces->shape;
        // The piece makers return null for what the row lacks; this and the group helper below
        // leave those out.
        auto pack = [body](Gtk::Widget* widget) {
            if (widget) body->append(*widget);
        };
        auto group = [body](Gtk::Widget* widget) {
            if (widget) body->appendToGroup(*widget);
        };
        pack(pieces->checkbox = checkbox());
        pack(pieces->toggle = toggle());
        Gtk::Label* title = pieces->name = name();
        // Undoes the expansion set by name(): the count and the badges are meant to follow the
        // title closely, not be pushed away by its spare width.
        title->set_hexpand(false);
        group(title);
        if (shape.childCount) {
            // Painted by the line: the count takes no input.
            body->appendPillToGroup(childCountPill(), kChildCountKey);
        }
        group(pieces->grounding = groundingBadge());
        pieces->groundingShown = grounding_;
        if (shape.warning) {
            // Painted by the line: it keeps its focus stop, its hover and its popover there.
            LineItemPillEntry tag = warningEntry();
            body->appendControlToGroup(std::move(tag.look), std::move(tag.key), std::move(tag.accessible),
                                       LineItemsComponents::warningTagControl(theme_, warnings_.text));
        }
        // The key is recorded before the entry is moved into the line. After that tagIcon_ is
        // spent, so a Builder can build the wide row only once.
        if (tagIcon_) {
            // Painted by the line too: the icon takes no input.
            pieces->tagKey = tagIcon_->key;
            body->appendPillToGroup(std::move(tagIcon_->look), std::move(tagIcon_->key), std::move(tagIcon_->tooltip),
                                    std::move(tagIcon_->accessible));
        }

        // Gathered before any wrap is made, because the totals need one only when other figures
        // stand beside them.
        std::vector<Gtk::Widget*> figurePieces;
        pieces->quantity = quantityChip();
        pieces->rate = rateChip();
        pieces->margin = marginChip();
        for (Gtk::Widget* piece : {static_cast<Gtk::Widget*>(pieces->quantity), static_cast<Gtk::Widget*>(pieces->rate),
                                   static_cast<Gtk::Widget*>(pieces->margin)}) {
            if (piece) figurePieces.push_back(piece);
        }
        if (shape.breakdown) {
            pieces->breakdown = static_cast<LineItemPillStrip*>(
                LineItemsComponents::buildCostBreakdownRow(header_, breakdown_, theme_, 220));
            figurePieces.push_back(pieces->breakdown);
        }
        Gtk::Label* cost = pieces->cost = costLabel(false);
        cost->set_halign(Gtk::ALIGN_END);
        // The cost alone sits where a column of it alone would: the column only holds a second line.
        Gtk::Widget* totals = cost;
        if (Gtk::Label* before = pieces->preMargin = preMarginCost()) {
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            column->set_name("line_item_group_totals");
            lineItemPack(*column, cost);
            before->set_halign(Gtk::ALIGN_END);
            lineItemPack(*column, before);
            totals = column;
        }
        pieces->totals = totals;
        if (figurePieces.empty()) {
            // Alone, the totals sit where a wrap of them alone would put them: centred, at the end,
            // after the spacing an empty breakdown took.
            totals->set_halign(Gtk::ALIGN_END);
            totals->set_valign(Gtk::ALIGN_CENTER);
            if (shape.emptyBreakdown) totals->set_margin_start(kFigureSpacing);
            pack(totals);
        } else {
            auto* figures = pieces->figures = Gtk::manage(new vondi::DocTagWrap(kFigureSpacing, 6, Gtk::ALIGN_END));
            figures->set_name("line_item_group_figures");
            figures->set_valign(Gtk::ALIGN_CENTER);
            for (Gtk::Widget* piece : figurePieces) lineItemPack(*figures, piece);
            // The blank row goes between the last figure and the totals and costs a second gap: on
            // one line, a quantity chip then stands 8 + 8 = 16 from the totals instead of 8.
            if (shape.emptyBreakdown) lineItemPack(*figures, LineItemsComponents::buildCostBreakdownRow(header_, breakdown_, theme_, 220));
            lineItemPack(*figures, totals);
            pack(figures);
        }
        pack(header_.hosted_.trailingSlot(kind_));
        pack(pieces->menu = menu());
        pack(header_.hosted_.reviewSlot(kind_));
        body->show_all();
        header_.pieces_[kWide] = std::move(pieces);
        return body;
    }

    LineItemGroupHeader& header_;
    int kind_;
    // This and group_ refer to the header's own inputs, so a Builder must not be used after
    // another adopt() has replaced them.
    const LineItemGroupHeaderInputs& in_;
    const vondi::LineItem& group_;
    const AppThemeData& theme_;
    const vondi::ColorScheme& scheme_;
    // A group without a cost is shown as 0.
    double cost_;
    // The subtree walked once; its parts move into the members below.
    LineItemGroupSubtree subtree_;
    vondi::OrderedMap<vondi::LineItemType, double> breakdown_;
    Argb accent_;
    std::vector<LineItemTag> tags_;
    std::optional<LineItemGroundingSummary> grounding_;
    LineItemGroupWarnings warnings_;
    bool leafOnly_;
    // The tags' icon as the wide line paints it; moved into the line when built.
    std::optional<LineItemPillEntry> tagIcon_;
};

LineItemGroupHeader::LineItemGroupHeader(engine::Ref ref, LineItemGroupHeaderInputs inputs)
    : LineItemCardFrame(std::move(ref), "line_item_group_header") {
    adopt(std::move(inputs));
}

// The borrowed pointers go before the widgets they point to: toggles_ and the records are emptied
// first, and dropLayouts comes last.
LineItemGroupHeader::~LineItemGroupHeader() {
    hosted_.release();
    toggles_.clear();
    for (auto& pieces : pieces_) pieces.reset();
    dropLayouts();
}

// Leaves the header without a layout, so callers follow it with relayout(). The host's widgets are
// detached first, to keep them from going down with the old layouts.
void LineItemGroupHeader::dropBuilt() {
    hosted_.detach();
    toggles_.clear();
    for (auto& pieces : pieces_) pieces.reset();
    dropLayouts();
}

void LineItemGroupHeader::setInputs(LineItemGroupHeaderInputs inputs) {
    // A negative kind means that no layout is active, so there is no record to keep.
    const int kind = activeKind();
    Pieces* pieces = kind >= 0 ? pieces_[kind].get() : nullptr;
    // The host's widgets move between slots as the layouts are built: a row holding any is built afresh.
    const bool keepable = pieces && activeLayout() == pieces->layout && !hosted_.trailing() && !hosted_.review() &&
                          !inputs.trailing && !inputs.reviewButton;
    // The old row is dropped before the inputs change, so the previous host widgets are detached
    // before hosted_ takes the new ones. This is also the path of a header that has not been laid
    // out yet.
    if (!keepable) {
        dropBuilt();
        adopt(std::move(inputs));
        relayout();
        return;
    }
    adopt(std::move(inputs));
    // The Builder reads inputs_, which is why adopt() comes first. After a refusal dropBuilt()
    // destroys the record, so pieces must not be used beyond that point.
    if (!Builder(*this, kind).update(*pieces)) {
        dropBuilt();
        relayout();
        return;
    }
    // Only the active layout took the new inputs; the other one would show old values after a
    // change of width. It is dropped together with its record and its toggle, which would
    // otherwise point at destroyed widgets. With the wide row active, kind is 1 and slot 0 is
    // emptied.
    dropOtherLayouts(kind);
    pieces_[1 - kind].reset();
    toggles_ = {pieces->toggle};
    layoutTookInputs();
}

void LineItemGroupHeader::onMount() {
    // Colours are taken when the rows are built: a new look builds them again.
    themeChanged_ = vondi::listenAppTheme(*this, [this](const AppThemeData&) {
        // inputs_ stays as it is, so the new row shows the same group in the new colours.
        dropBuilt();
        relayout();
    });
}

void LineItemGroupHeader::adopt(LineItemGroupHeaderInputs inputs) {
    inputs_ = std::move(inputs);
    // Builder dereferences lineItem without a check, so an empty item takes the place of a null
    // one.
    if (!inputs_.lineItem) inputs_.lineItem = std::make_shared<vondi::LineItem>();
    hosted_.take(inputs_.trailing, inputs_.reviewButton);
    setOnTap(inputs_.onTap);
    setSurface(LineItemsComponents::depthSurface(*this, inputs_.depth), depthIndent(inputs_.depth), 12, 10);
}

// Turns the chevrons without a rebuild. The state is stored as well, so a layout built later
// starts out with it.
void LineItemGroupHeader::setExpanded(bool expanded) {
    inputs_.isExpanded = expanded;
    for (LineItemChevronToggle* toggle : toggles_) toggle->setExpanded(expanded);
}

// Lists give rows their full width.
int LineItemGroupHeader::kindBeforeWidth() const { return kWide; }

int LineItemGroupHeader::kindForWidth(int width) const { return lineItemGroupHeaderIsWide(width) ? kWide : kNarrow; }

Gtk::Widget* LineItemGroupHeader::buildKind(int kind) {
    // Repeated from adopt(): a theme change rebuilds the row without adopting inputs, and the
    // surface has to follow the new theme too.
    setSurface(LineItemsComponents::depthSurface(*this, inputs_.depth), depthIndent(inputs_.depth), 12, 10);
    return Builder(*this, kind).build();
}

// Both layouts have slots for the host's widgets, but a GTK widget has one parent at a time, so
// they move to the layout now shown.
void LineItemGroupHeader::kindShown(int kind, Gtk::Widget&) { hosted_.show(kind); }

}  // namespace quillory
