#pragma once

// A generated estimate for the grid's demo and bench: three group levels,
// dependency sections, long names, citations, changed quantities, and lit
// and selected rows, flattened as the tree list hands them over.

#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace quillory {

struct LineItemGridTableSample {
    std::vector<LineItemTableRowData> rows;
    std::set<std::string> selectedIds;
    std::set<std::string> litIds;
};

// About rowCount rows (never fewer).
LineItemGridTableSample lineItemGridTableSample(std::size_t rowCount);

}  // namespace quillory
