// The grid hook-up of the line-item tree: the handlers given to the grid and
// the paste of rows beyond its end.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_table.h"

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "engine/ui/data_grid/data_grid_cells.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/units.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

// Maps a zero-based position to its order key, (slot + 1) * 1000: slot 0 gives 1000 and slot 4
// gives 5000. Gives none when the key does not fit in 64 signed bits.
std::optional<std::int64_t> lineItemPasteKey(std::uint64_t slot) {
    std::int64_t next = 0;
    std::int64_t key = 0;
    // Must come before the cast below, which would turn a larger slot negative; the maximum itself
    // is refused too, leaving room for the + 1.
    if (slot >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    if (__builtin_add_overflow(static_cast<std::int64_t>(slot), std::int64_t{1}, &next)) return std::nullopt;
    if (__builtin_mul_overflow(next, std::int64_t{1000}, &key)) return std::nullopt;
    return key;
}

namespace {

std::int64_t requireKey(std::uint64_t slot) {
    const auto key = lineItemPasteKey(slot);
    if (!key) throw vondi::StateError("Could not allocate a line-item position");
    return *key;
}

// None stands for a missing field, text that does not parse and a non-finite value alike, so
// callers handle all three with one default.
std::optional<double> finiteNumber(const LineItemPastedRow& row, const char* field) {
    const auto at = row.find(field);
    if (at == row.end()) return std::nullopt;
    std::string digits = at->second;
    // Grouping commas go before parsing: "1,250" reaches the parser as "1250".
    std::erase(digits, ',');
    const auto value = engine::ui::parseDataGridNumber(digits);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

vondi::Json pastedLineItemBody(const LineItemPastedRow& row, const std::string& assessmentId,
                               const std::optional<std::string>& parentId, std::int64_t orderKey) {
    // Only an absent field gives none; a field present but empty is returned as empty text, so the
    // defaults for name and unit do not replace it.
    const auto text = [&row](const char* field) -> std::optional<std::string> {
        const auto at = row.find(field);
        return at == row.end() ? std::nullopt : std::optional<std::string>(at->second);
    };
    const double quantity = finiteNumber(row, "quantity").value_or(1);
    const double unitPrice = finiteNumber(row, "unitPrice").value_or(0);
    const double margin = finiteNumber(row, "margin").value_or(0);
    double cost = 0;
    if (const auto given = finiteNumber(row, "cost")) {
        cost = *given;
    } else if (1 - margin > 0) {
        // margin is a fraction of the cost: price 10, quantity 4 and margin 0.2 give 40 / 0.8 =
        // 50. A margin of 1 or more never gets here and leaves the cost at 0.
        const double derived = unitPrice * quantity / (1 - margin);
        // Finite inputs can still overflow to infinity when multiplied or divided.
        cost = std::isfinite(derived) ? derived : 0;
    }
    vondi::Json body = vondi::Json::object();
    body["assessment"] = vondi::Json::object({{"id", assessmentId}});
    if (parentId) body["parentLineItem"] = vondi::Json::object({{"id", *parentId}});
    body["name"] = text("name").value_or("");
    body["lineItemType"] = "MATERIAL";
    body["quantity"] = quantity;
    body["unit"] = text("unit").value_or(vondi::defaultLineItemUnitForType(std::string("MATERIAL")));
    body["unitPrice"] = unitPrice;
    body["margin"] = margin;
    body["cost"] = cost;
    body["isChecked"] = true;
    body["orderKey"] = orderKey;
    return body;
}

// Plans the rows as new siblings directly after the anchor, under the same parent, and renumbers
// the group around them. It only builds the plan, and throws StateError when the paste cannot be
// placed.
LineItemPastePlan planLineItemPaste(const std::vector<vondi::LineItemPtr>& roots, const vondi::LineItemPtr& anchor,
                                    const std::vector<LineItemPastedRow>& rows, const std::string& assessmentId,
                                    bool readOnly) {
    if (assessmentId.empty() || readOnly || !anchor) throw vondi::StateError("Line items cannot be pasted here");
    std::optional<std::string> parentId;
    // Children of a fetched tree need not name their parent: then the tree tells.
    if (anchor->parentLineItem && !anchor->parentLineItem->id.empty()) parentId = anchor->parentLineItem->id;
    else parentId = _parentIdOf(roots, anchor->id);
    const LineItems siblings = _siblingsForParent(roots, parentId);
    const auto at = std::find_if(siblings.begin(), siblings.end(),
                                 [&anchor](const vondi::LineItemPtr& item) { return item && item->id == anchor->id; });
    if (at == siblings.end()) throw vondi::StateError("The selected line item is no longer in this group");
    const auto k = static_cast<std::uint64_t>(at - siblings.begin());
    const auto n = static_cast<std::uint64_t>(rows.size());
    // Every key is checked before anything is planned, so a failure sends nothing.
    if (n > std::numeric_limits<std::uint64_t>::max() - siblings.size() - 2) {
        throw vondi::StateError("Could not allocate a line-item position");
    }
    // This is the highest slot the plan uses, and keys grow with slots, so one test covers them
    // all. The anchor was found, so siblings is not empty and the - 1 cannot wrap.
    requireKey(siblings.size() - 1 + n);
    LineItemPastePlan plan;
    for (std::uint64_t i = 0; i < siblings.size(); ++i) {
        // Siblings up to the anchor keep their slot and later ones move down by n. With A, B, C,
        // anchor B and two rows, A gets 1000, B 2000 and C 5000, leaving 3000 and 4000 for the
        // rows.
        const std::int64_t key = requireKey(i <= k ? i : i + n);
        const vondi::LineItem& sibling = *siblings[i];
        // A sibling already at its key needs no edit, so a paste after the last item of an evenly
        // numbered group yields creates alone.
        if (sibling.orderKey == key) continue;
        vondi::Json edit = vondi::Json::object();
        edit["uid"] = sibling.id;
        edit["orderKey"] = key;
        plan.orderEdits.push_back(std::move(edit));
    }
    plan.creates.reserve(rows.size());
    for (std::uint64_t r = 0; r < n; ++r) {
        // Row r takes the slot r + 1 past the anchor, filling the gap opened above in the pasted
        // order.
        plan.creates.push_back(pastedLineItemBody(rows[r], assessmentId, parentId, requireKey(k + r + 1)));
    }
    return plan;
}

}  // namespace quillory
