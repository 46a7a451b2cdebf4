#pragma once

// Pruning a line-item tree by a test, for text search, the current sheet and
// the changed-items and tag filters.

#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <vector>

namespace quillory {

// The roots that survive, in the given order: an item that passes stays the
// very same object with its whole subtree; one that fails but has passing
// descendants becomes a copy (the same field values, a distinct object)
// holding only the surviving children; any other item is dropped. The test
// runs once per item it reaches, never below an item that passed, and the
// items given are left as they were.
std::vector<vondi::LineItemPtr> filterLineItemTree(const std::vector<vondi::LineItemPtr>& roots,
                                                   const std::function<bool(const vondi::LineItem&)>& test);
// The same result from a list given away, as the next filter of a chain takes
// the last one's: the copies only that list holds are pruned again in place
// rather than copied once more. Items held elsewhere are left as they were.
std::vector<vondi::LineItemPtr> filterLineItemTree(std::vector<vondi::LineItemPtr>&& roots,
                                                   const std::function<bool(const vondi::LineItem&)>& test);

}  // namespace quillory
