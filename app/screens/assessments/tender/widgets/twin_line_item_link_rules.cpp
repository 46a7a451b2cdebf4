/*
 * Matches a model element's marks with line items: by the ids a mark already holds, or by a shared
 * unit of measure. It also condenses the pool of proposed changes into the links and unlinks
 * waiting on each mark, and prepares the rows and message with which the user is asked to choose a
 * mark. The unit match drives the order of the rows, their "same unit" note and the wording of the
 * message, so the three agree. Nothing here keeps state or touches widgets.
 */
#include "app/screens/assessments/tender/widgets/twin_line_item_link_rules.h"

#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace quillory {

namespace {

bool holds(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<std::string> sortedOnce(const std::vector<std::string>& ids) {
    std::vector<std::string> out(ids);
    std::sort(out.begin(), out.end());
    // std::unique removes only neighbouring repeats, so the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The value with no decimals when whole, else two.
std::string markValueText(double value) {
    char text[64];
    // 12 gives "12" and 12.5 gives "12.50". Whole values from 1e15 up and non-finite ones take the
    // other branch, where snprintf cuts the text at the buffer's size if it is too long.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    return text;
}

}  // namespace

std::vector<TwinElementMark> twinMarksBacking(const std::vector<TwinElementMark>& marks, const std::string& lineItemId) {
    std::vector<TwinElementMark> out;
    for (const auto& mark : marks) {
        if (holds(mark.lineItemIds, lineItemId)) out.push_back(mark);
    }
    return out;
}

std::vector<TwinElementMark> twinMarksMatchingUnit(const std::vector<TwinElementMark>& marks,
                                                   const std::optional<std::string>& unit) {
    const std::string wanted = normalizeMeasurementUnit(unit ? std::optional<std::string_view>(*unit) : std::nullopt);
    std::vector<TwinElementMark> out;
    // Without this return, a line item with no usable unit would match each mark that has none
    // either, and the two would seem to share a unit.
    if (wanted.empty()) return out;
    for (const auto& mark : marks) {
        const auto markUnit = mark.unit ? std::optional<std::string_view>(*mark.unit) : std::nullopt;
        if (normalizeMeasurementUnit(markUnit) == wanted) out.push_back(mark);
    }
    return out;
}

std::map<std::string, TwinPendingLinks> twinPendingLinks(const std::vector<PooledOverlayChange>& changes) {
    std::vector<std::string> order;
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> collected;
    for (const auto& change : changes) {
        // Only changes still in the PROPOSED state that touch line items count as waiting.
        if (change.state != "PROPOSED" || !change.changesLineItems()) continue;
        // try_emplace keeps the lists already gathered for a mark, so several proposals on one
        // mark add up instead of the last one replacing the others.
        auto [entry, inserted] = collected.try_emplace(change.subjectUid);
        if (inserted) order.push_back(change.subjectUid);
        for (auto& id : change.addedLineItemIds()) entry->second.first.push_back(std::move(id));
        for (auto& id : change.removedLineItemIds()) entry->second.second.push_back(std::move(id));
    }
    std::map<std::string, TwinPendingLinks> out;
    for (const auto& uid : order) {
        const auto& [added, removed] = collected.at(uid);
        // A mark whose proposals name no ids gets no entry, so finding a mark in the result means
        // something waits on it.
        if (added.empty() && removed.empty()) continue;
        out.emplace(uid, TwinPendingLinks(sortedOnce(added), sortedOnce(removed)));
    }
    return out;
}

// Each row points into marks, so the caller's vector must outlive the rows and must not be resized
// while they are in use.
std::vector<TwinMarkChoiceRow> twinMarkChoiceRows(const std::vector<TwinElementMark>& marks,
                                                  const std::optional<std::string>& unit) {
    const auto matching = twinMarksMatchingUnit(marks, unit);
    std::set<std::string> inUnit;
    // Only the ids are taken from matching: it holds copies that end with this function, so
    // pointers into it would dangle.
    for (const auto& mark : matching) inUnit.insert(mark.markId);
    std::vector<const TwinElementMark*> ordered;
    for (const auto& mark : marks) {
        // Two passes keep the element's order within each group: marks A in m², B in m and C in m²
        // for a line item in m² give A, C, B.
        if (inUnit.count(mark.markId)) ordered.push_back(&mark);
    }
    for (const auto& mark : marks) {
        if (!inUnit.count(mark.markId)) ordered.push_back(&mark);
    }
    std::vector<TwinMarkChoiceRow> rows;
    for (const TwinElementMark* mark : ordered) {
        TwinMarkChoiceRow row;
        row.mark = mark;
        if (mark->name && !mark->name->empty()) {
            row.title = *mark->name;
        } else if (mark->kind && !mark->kind->empty()) {
            row.title = *mark->kind;
        } else {
            row.title = "Measurement";
        }
        std::vector<std::string> parts;
        std::string figure;
        if (mark->value) figure = markValueText(*mark->value);
        // A mark with a unit but no value still shows the unit, without a leading space.
        if (mark->unit && !mark->unit->empty()) figure += (figure.empty() ? "" : " ") + *mark->unit;
        if (!figure.empty()) parts.push_back(figure);
        if (mark->page) parts.push_back("page " + std::to_string(*mark->page));
        if (inUnit.count(mark->markId)) parts.push_back("same unit as the line item");
        // A full subtitle reads like "12.50 m² · page 3 · same unit as the line item"; absent
        // parts leave no separator behind.
        for (std::size_t i = 0; i < parts.size(); ++i) row.subtitle += (i ? " · " : "") + parts[i];
        row.key = "twin_mark_" + mark->markId;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string twinMarkChooserMessage(const std::vector<TwinElementMark>& marks, const std::optional<std::string>& unit,
                                   const std::string& lineItemName) {
    // Only "none" and "more than one" are worded, because markFor takes a single matching mark
    // without asking.
    if (twinMarksMatchingUnit(marks, unit).empty()) {
        return "None of this element's measurements is in the unit " + lineItemName +
               " is priced in. Choose the one it is priced off.";
    }
    return "More than one of this element's measurements is in the unit " + lineItemName +
           " is priced in. Choose the one it is priced off.";
}

}  // namespace quillory
