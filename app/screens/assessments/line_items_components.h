#pragma once

// Searches and prunes of a line-item tree shared by the line-item views and
// the state holders that follow the selection.

#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <string>
#include <vector>

namespace quillory {

class LineItemsComponents {
public:
    // Depth-first, parents before children, for the item with that id; when
    // none has it, the same search through the items' dependency lists.
    static vondi::LineItemPtr findLineItemByUid(const std::vector<vondi::LineItemPtr>& items, const std::string& id);
};

// A new list: an item that passes the test stays as it is, with all its
// children; one that fails but has passing descendants becomes a copy holding
// only the surviving children; any other item is dropped.
std::vector<vondi::LineItemPtr> filterLineItemTree(const std::vector<vondi::LineItemPtr>& items,
                                                   const std::function<bool(const vondi::LineItem&)>& test);

}  // namespace quillory
