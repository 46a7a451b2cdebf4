#include "app/screens/assessments/tender/widgets/mark_filing_card.h"

#include "app/models/record_read.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace quillory {

namespace {

void flattenInto(const std::vector<vondi::LineItemPtr>& items, int depth, bool parentLinked,
                 const std::set<std::string>& linkedIds, std::vector<MarkFilingPickRow>& linked,
                 std::vector<MarkFilingPickRow>& rest) {
    for (const vondi::LineItemPtr& item : items) {
        if (!item) continue;
        const bool isLinked = parentLinked || linkedIds.count(item->id) > 0;
        (isLinked ? linked : rest)
            .push_back(MarkFilingPickRow{item, depth, isLinked, item->name ? vondi::lowerCaseForMatching(*item->name) : std::string()});
        flattenInto(item->childLineItems, depth + 1, isLinked, linkedIds, linked, rest);
    }
}

bool hasChildren(const MarkFilingPickRow& row) { return !row.item->childLineItems.empty(); }

}  // namespace

std::vector<MarkFilingPickRow> flattenMarkFilingRows(const std::vector<vondi::LineItemPtr>& items,
                                                     const std::set<std::string>& linkedIds) {
    std::vector<MarkFilingPickRow> linked;
    std::vector<MarkFilingPickRow> rest;
    flattenInto(items, 0, false, linkedIds, linked, rest);
    linked.insert(linked.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return linked;
}

bool markFilingRowPickable(const MarkFilingPickRow& row, MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return hasChildren(row);
        case MarkFilingMode::intoItem: return !hasChildren(row);
        case MarkFilingMode::newItem: return hasChildren(row) || row.depth == 0;
    }
    return false;
}

std::vector<std::size_t> markFilingPickerRows(const std::vector<MarkFilingPickRow>& rows, MarkFilingMode mode,
                                              std::string_view search) {
    const std::string query = vondi::lowerCaseForMatching(vondi::trimWhitespace(search));
    std::vector<std::size_t> out;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const MarkFilingPickRow& row = rows[index];
        if (!markFilingRowPickable(row, mode)) continue;
        if (!query.empty() && (!row.item->name || row.lowerName.find(query) == std::string::npos)) continue;
        out.push_back(index);
    }
    return out;
}

std::string markFilingPickerEmptyText(const std::vector<MarkFilingPickRow>& rows, std::string_view search) {
    if (rows.empty()) return "This job has no line items yet.";
    if (!vondi::trimWhitespace(search).empty()) return "Nothing matches \"" + std::string(search) + "\".";
    return "Nothing on this job can be picked this way.";
}

const std::vector<std::string>& markFilingUnits() {
    static const std::vector<std::string> units = {"m", "m2", "each", "m3"};
    return units;
}

std::string markFilingDefaultUnit(const std::optional<MarkReading>& reading) {
    const auto& units = markFilingUnits();
    if (reading && std::find(units.begin(), units.end(), reading->unit) != units.end()) return reading->unit;
    return "m";
}

std::string markFilingTitle(const std::string& label, const std::optional<MarkReading>& reading) {
    std::string title = "File " + label;
    if (reading) title += " · " + fixedText(reading->value, 2) + " " + reading->unit;
    return title;
}

std::string markFilingModeHint(MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return "A new group beside this one, its rows worked over this mark.";
        case MarkFilingMode::intoItem: return "This mark prices the item.";
        case MarkFilingMode::newItem: return "A new item under the heading, priced off this mark.";
    }
    return {};
}

std::string markFilingSearchHint(MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return "Search groups...";
        case MarkFilingMode::intoItem: return "Search items...";
        case MarkFilingMode::newItem: return "Search headings...";
    }
    return {};
}

std::string markFilingPreviewHint(MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return "Pick the group this mark is like.";
        case MarkFilingMode::intoItem: return "Pick the item this mark prices.";
        case MarkFilingMode::newItem: return "Name the item and pick the heading it goes under.";
    }
    return {};
}

void MarkFilingChoices::chooseKind(std::optional<MarkKind> chosen) {
    kind = chosen;
    placement = chosen ? chosen->defaultPlacement() : std::optional<MarkPlacement>();
}

void MarkFilingChoices::chooseMode(MarkFilingMode chosen) {
    mode = chosen;
    targetId.reset();
}

MarkFiling markFilingChoice(const MarkFilingChoices& choices) {
    MarkFiling filing;
    filing.mode = choices.mode;
    switch (choices.mode) {
        case MarkFilingMode::likeSibling: filing.siblingId = choices.targetId; break;
        case MarkFilingMode::intoItem: filing.lineItemId = choices.targetId; break;
        case MarkFilingMode::newItem:
            filing.parentId = choices.targetId;
            filing.name = std::string(vondi::trimWhitespace(choices.newName));
            filing.unit = choices.newUnit;
            break;
    }
    filing.kind = choices.kind;
    filing.width = choices.thicknessMm;
    filing.height = choices.heightMm;
    filing.placement = choices.placement;
    return filing;
}

std::string markFilingTargetName(const MarkFilingChoices& choices, const std::vector<MarkFilingPickRow>& rows) {
    if (choices.mode == MarkFilingMode::newItem) return std::string(vondi::trimWhitespace(choices.newName));
    if (!choices.targetId) return {};
    for (const MarkFilingPickRow& row : rows) {
        if (row.item->id != *choices.targetId) continue;
        if (row.item->name) return *row.item->name;
        break;
    }
    return *choices.targetId;
}

MarkFilingPreviewLines markFilingPreviewLines(const MarkFilingResult& preview) {
    const auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts) {
            if (!out.empty()) out += ", ";
            out += part;
        }
        return out;
    };
    MarkFilingPreviewLines lines;
    for (const MarkFilingRow& row : preview.rows) {
        std::string line = row.lineItemName + ": " + (row.value ? fixedText(*row.value, 2) : std::string("—")) + " " + row.unit;
        if (row.formula && !row.formula->empty()) line += "  = " + *row.formula;
        if (row.pending) line += "  (" + *row.pending + ")";
        lines.rows.push_back(std::move(line));
    }
    for (const MarkFilingRow& row : preview.rows) {
        if (row.heightWritten.empty()) continue;
        lines.heights.push_back(row.lineItemName + " keeps the height written into its formula (" +
                                joined(row.heightWritten) + ").");
    }
    for (const MarkFilingRemoved& removed : preview.removed) {
        std::string line = removed.item + ": " + fixedText(removed.value, 2) + " " + removed.unit;
        if (!removed.lineItemNames.empty()) line += " from " + joined(removed.lineItemNames);
        lines.removed.push_back(std::move(line));
    }
    lines.notes = preview.notes;
    return lines;
}

}  // namespace quillory
