#pragma once

// The texts the line-item grid reads: a block of clipboard text (which lines
// land on existing rows, and the field maps of the new items the rest become)
// and its remembered column widths.

#include "engine/ui/data_grid/data_grid_cells.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct LineItemGridPastePlan {
    // The lines written into the existing rows from the current cell on.
    std::vector<std::vector<std::string>> existingLines;
    // One field map per new item, in line order.
    std::vector<std::map<std::string, std::string>> newRows;
    // The first bad value; nothing of the paste applies when set.
    std::optional<std::string> error;
};

// Lines at every line feed (a carriage return before it belongs to the break),
// cells at every tab; lines without a non-empty cell are left out.
std::vector<std::vector<std::string>> splitLineItemGridPaste(std::string_view text);

// columns: the grid's field keys in their present order; rowsFromCurrent: the
// grid rows from the current one to the end.
LineItemGridPastePlan planLineItemGridPaste(std::string_view text, const std::vector<std::string>& columns,
                                            int currentColumn, int rowsFromCurrent, bool showMarkup);

inline constexpr double kLineItemMaxColumnWidth = 4000;

// The remembered widths in a stored preference text: a JSON object of field
// key → width, each kept when finite, at least the column's minimum and at most
// kLineItemMaxColumnWidth; anything unreadable gives none at all.
std::map<std::string, double> readLineItemColumnWidths(std::string_view text,
                                                       const std::vector<engine::ui::DataGridColumn>& columns);

}  // namespace quillory
