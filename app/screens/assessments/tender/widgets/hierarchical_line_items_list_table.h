#pragma once

// Rows pasted into the line-item grid beyond its last row: the order keys
// that make room after the anchor and the creation bodies, planned without
// widgets so that the planning can be tested and fuzzed on its own.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

using LineItemPastedRow = std::map<std::string, std::string>;

struct LineItemPastePlan {
    // {"uid", "orderKey"} for each sibling whose key changes, in sibling order.
    std::vector<vondi::Json> orderEdits;
    // One creation body per pasted row, in the rows' order.
    std::vector<vondi::Json> creates;
};

// The siblings of the anchor (its parent's children sorted for display, or
// the sorted roots) renumbered 1000 apart with a gap of rows.size() after it.
// Throws StateError: "Line items cannot be pasted here" without an
// assessment or read-only, "The selected line item is no longer in this
// group" when the anchor is not among its siblings, "Could not allocate a
// line-item position" when a key does not fit in 64 bits.
LineItemPastePlan planLineItemPaste(const std::vector<vondi::LineItemPtr>& roots, const vondi::LineItemPtr& anchor,
                                    const std::vector<LineItemPastedRow>& rows, const std::string& assessmentId,
                                    bool readOnly);

// The order key of a sibling slot, (slot + 1) × 1000; none when it does not fit in 64 bits.
std::optional<std::int64_t> lineItemPasteKey(std::uint64_t slot);

// One pasted row as sent: missing, unreadable or non-finite numbers take
// their defaults, and the cost is derived only when it is finite.
vondi::Json pastedLineItemBody(const LineItemPastedRow& row, const std::string& assessmentId,
                               const std::optional<std::string>& parentId, std::int64_t orderKey);

}  // namespace quillory
