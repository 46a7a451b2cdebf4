#pragma once

// Which of a model element's marks a line item hangs on, and the link
// changes proposed for each mark and not yet reviewed. Pure functions.

#include "app/widgets/twin_viewer/twin_element_selection.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct PooledOverlayChange;

// The marks whose line items hold the id, in order.
std::vector<TwinElementMark> twinMarksBacking(const std::vector<TwinElementMark>& marks, const std::string& lineItemId);
// The marks in the unit (normalised alike), in order; none for a unit that normalises to nothing.
std::vector<TwinElementMark> twinMarksMatchingUnit(const std::vector<TwinElementMark>& marks,
                                                   const std::optional<std::string>& unit);
// The open "lineItems" proposals per mark id; marks that add and remove nothing are absent.
std::map<std::string, TwinPendingLinks> twinPendingLinks(const std::vector<PooledOverlayChange>& changes);

// One row of the mark chooser, in the order shown.
struct TwinMarkChoiceRow {
    const TwinElementMark* mark = nullptr;
    std::string title;
    std::string subtitle;
    std::string key;
};
// The marks in the unit first, then the others, each in the element's order.
std::vector<TwinMarkChoiceRow> twinMarkChoiceRows(const std::vector<TwinElementMark>& marks,
                                                  const std::optional<std::string>& unit);
std::string twinMarkChooserMessage(const std::vector<TwinElementMark>& marks, const std::optional<std::string>& unit,
                                   const std::string& lineItemName);

}  // namespace quillory
