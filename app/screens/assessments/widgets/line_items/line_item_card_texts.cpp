#include "app/screens/assessments/widgets/line_items/line_item_card_texts.h"

#include "app/models/quantity_source.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace quillory {

using vondi::LineItem;
using vondi::ProcessingStatus;

LineItemCardConfig LineItemCardConfig::copyWith(const RowValues& values) const {
    LineItemCardConfig next = *this;
    if (values.depth) next.depth = *values.depth;
    if (values.isChild) next.isChild = *values.isChild;
    if (values.showEditAction) next.showEditAction = *values.showEditAction;
    if (values.showDeleteAction) next.showDeleteAction = *values.showDeleteAction;
    return next;
}

LineItemCardLayout lineItemCardLayoutFor(const LineItemCardConfig& config, int width) {
    if (!config.usesUnifiedLayout()) return LineItemCardLayout::classic;
    if (width > 800) return LineItemCardLayout::wide;
    if (width >= 400) return LineItemCardLayout::narrow;
    return LineItemCardLayout::extraNarrow;
}

std::string_view lineItemCardLayoutName(LineItemCardLayout layout) {
    switch (layout) {
        case LineItemCardLayout::classic: return "classic";
        case LineItemCardLayout::wide: return "wide";
        case LineItemCardLayout::narrow: return "narrow";
        case LineItemCardLayout::extraNarrow: return "extra_narrow";
    }
    return "classic";
}

namespace {

bool filled(const std::optional<std::string>& text) { return text && !text->empty(); }
bool filled(const vondi::OptionalBox<std::string>& text) { return text && !text->empty(); }

// The words before the earliest separator that does not open the text.
std::string costExplanationLead(const std::string& text) {
    static constexpr std::array<std::string_view, 5> kSeparators{"@", "\u00D7", ":", " - ", "\n"};
    std::size_t cut = std::string::npos;
    for (std::string_view separator : kSeparators) {
        const std::size_t at = text.find(separator);
        if (at != std::string::npos && at > 0) cut = std::min(cut, at);
    }
    return std::string(vondi::trimWhitespace(std::string_view(text).substr(0, cut)));
}

}  // namespace

std::string lineItemCardDisplayName(const LineItem& item) {
    if (filled(item.name)) return *item.name;
    if (filled(item.description)) return *item.description;
    if (filled(item.materialName)) return *item.materialName;
    if (filled(item.costExplanation)) {
        std::string lead = costExplanationLead(*item.costExplanation);
        if (!lead.empty()) return lead;
    }
    if (!filled(item.lineItemType)) return "Line Item";
    return std::string(vondi::LineItemType::fromString(item.lineItemType).label());
}

std::string lineItemCardUnit(const LineItem& item) { return filled(item.unit) ? *item.unit : "ea"; }

std::string lineItemCardQuantityText(const LineItem& item) {
    return LineItemsComponents::formatQuantityWithUnit(lineItemCardUnit(item), item.quantity.value_or(0));
}

std::string lineItemCardRateText(std::string_view currencySymbol, const LineItem& item) {
    return LineItemsComponents::formatMoney(currencySymbol, item.unitPrice.value_or(0)) + "/" + lineItemCardUnit(item);
}

std::optional<std::string> lineItemChangedQuantityText(const LineItem& item) {
    if (!item.lastChange || item.lastChange->seen) return std::nullopt;
    const auto& change = *item.lastChange;
    if (!change.before || !change.after || *change.before == *change.after) return std::nullopt;
    const std::string unit = lineItemCardUnit(item);
    return LineItemsComponents::formatQuantityWithUnit(unit, *change.before) + " \u2192 " +
           LineItemsComponents::formatQuantityWithUnit(unit, *change.after);
}

std::string lineItemQuantityChipText(const LineItem& item, const std::optional<QuantitySource>& source) {
    if (auto changed = lineItemChangedQuantityText(item)) return *changed;
    std::string text = lineItemCardQuantityText(item);
    if (source) text += " \u00B7 " + std::string(source->label());
    return text;
}

std::optional<std::string> lineItemPreMarginCostText(std::string_view currencySymbol, bool showMarkup,
                                                     bool showPreMarginCost, std::optional<double> costBeforeMargin) {
    if (!showPreMarginCost || !costBeforeMargin) return std::nullopt;
    return std::string(showMarkup ? "Before markup" : "Before margin") + ": " +
           LineItemsComponents::formatMoney(currencySymbol, *costBeforeMargin);
}

std::string_view processingStatusLabel(ProcessingStatus status) {
    switch (status) {
        case ProcessingStatus::notStarted: return "Not Started";
        case ProcessingStatus::itemExisted: return "Already Exists";
        case ProcessingStatus::queued: return "Queued";
        case ProcessingStatus::inPreProcessing: return "Pre-Processing";
        case ProcessingStatus::inProgress: return "Processing";
        case ProcessingStatus::indexing: return "Indexing";
        case ProcessingStatus::preprocessed: return "Pre-Processed";
        case ProcessingStatus::succeeded: return "Completed";
        case ProcessingStatus::errored: return "Failed";
        case ProcessingStatus::cancelled: return "Cancelled";
        case ProcessingStatus::expired: return "Expired";
        case ProcessingStatus::draft: return "Draft";
        case ProcessingStatus::archived: return "Archived";
        case ProcessingStatus::published: return "Published";
        case ProcessingStatus::submitted: return "Submitted";
        case ProcessingStatus::approved: return "Approved";
        case ProcessingStatus::underReview: return "Under Review";
        case ProcessingStatus::rejected: return "Rejected";
        case ProcessingStatus::todayActive: return "Today";
        case ProcessingStatus::backlog: return "Backlog";
        case ProcessingStatus::blocked: return "Blocked";
    }
    return "Not Started";
}

bool processingStatusSpins(ProcessingStatus status) {
    return status == ProcessingStatus::queued || status == ProcessingStatus::inProgress ||
           status == ProcessingStatus::inPreProcessing || status == ProcessingStatus::indexing;
}

std::optional<ProcessingStatus> lineItemCardStatus(const LineItem& item,
                                                   const std::optional<ProcessingStatus>& processingStatus) {
    return processingStatus ? *processingStatus : item.status;
}

bool lineItemTriStateTapValue(const std::optional<bool>& selectionState) { return selectionState != true; }

std::vector<LineItemMenuEntry> lineItemMenuEntries(bool edit, bool createChild, bool del) {
    std::vector<LineItemMenuEntry> entries;
    if (edit) entries.push_back({"edit", "Edit", "edit"});
    if (createChild) entries.push_back({"create_child", "Add ChildItem", "add"});
    entries.push_back({"details", "Details", "info_outline"});
    if (del) entries.push_back({"delete", "Delete", "delete", true});
    return entries;
}

namespace {

bool isGroupNode(const LineItem& item) { return !item.childLineItems.empty() || item.lineItemType == "GROUP"; }

}  // namespace

vondi::OrderedMap<vondi::LineItemType, double> lineItemGroupCostBreakdown(const LineItem& group) {
    vondi::OrderedMap<vondi::LineItemType, double> breakdown;
    // Leaves repeat a few type texts: each distinct text is parsed once.
    std::vector<std::pair<std::string_view, vondi::LineItemType>> parsed;
    auto typeOf = [&parsed](const std::optional<std::string>& text) {
        if (!text) return vondi::LineItemType::fromString(std::nullopt);
        for (const auto& [seenText, type] : parsed) {
            if (seenText == *text) return type;
        }
        const vondi::LineItemType type =
            vondi::LineItemType::fromString(std::string(vondi::trimWhitespace(*text)));
        parsed.emplace_back(*text, type);
        return type;
    };
    // Depth first in list order, with a stack of its own (trees come from replies);
    // a group reached again is not walked again.
    std::vector<const LineItem*> stack;
    std::unordered_set<const LineItem*> walked{&group};
    auto pushChildren = [&stack](const LineItem& item) {
        for (auto it = item.childLineItems.rbegin(); it != item.childLineItems.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    };
    pushChildren(group);
    while (!stack.empty()) {
        const LineItem* item = stack.back();
        stack.pop_back();
        if (isGroupNode(*item)) {
            if (walked.insert(item).second) pushChildren(*item);
            continue;
        }
        breakdown[typeOf(item->lineItemType)] += item->cost().value_or(0);
    }
    return breakdown;
}

bool lineItemGroupHasOnlyLeaves(const LineItem& group) {
    return std::none_of(group.childLineItems.begin(), group.childLineItems.end(), [](const vondi::LineItemPtr& child) {
        return child && (child->lineItemType == "GROUP" || !child->childLineItems.empty());
    });
}

bool lineItemGroupHasVisibleQuantity(const LineItem& group) {
    return lineItemGroupHasOnlyLeaves(group) && group.quantity.value_or(0) > 0;
}

std::string lineItemGroupName(const LineItem& group) { return group.name ? *group.name : "Group"; }

LineItemGroupWarnings lineItemGroupWarnings(const LineItem& group) {
    return lineItemGroupWarnings(lineItemWarningMessagesRecursive(group));
}

LineItemGroupWarnings lineItemGroupWarnings(const std::vector<std::string>& messages) {
    LineItemGroupWarnings warnings;
    for (const std::string& message : messages) {
        if (warnings.count++ > 0) warnings.text += "\n\n";
        warnings.text += message;
    }
    return warnings;
}

}  // namespace quillory
