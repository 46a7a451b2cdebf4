#pragma once

// The texts of a model element's card: its subtitle, chips, provenance,
// counts, the changes awaiting review and the worked formula of its face.

#include "app/widgets/twin_viewer/twin_element_selection.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct PooledOverlayChange;

struct TwinPopoverChip {
    std::string label;
    bool warning = false;
    bool operator==(const TwinPopoverChip&) const = default;
};

// The parts of the card that are texts.
std::optional<std::string> twinPopoverSubtitle(const TwinElementSelection& selection);
std::vector<TwinPopoverChip> twinPopoverChips(const TwinElementSelection& selection);
std::optional<std::string> twinPopoverProvenance(const TwinElementSelection& selection);
// "2 items", "1 item" or "not priced yet", counting distinct ids.
std::string twinPricedCountLabel(const std::vector<std::string>& lineItemIds);
// "2 links awaiting review · 1 unlink awaiting review"; none when nothing waits.
std::optional<std::string> twinAwaitingReview(const TwinElementSelection& selection,
                                              const std::vector<PooledOverlayChange>& pool);
// The lines of the worked formula of how the element was measured.
std::vector<std::string> twinMeasuredLines(const TwinElementSelection& selection);
// Rounded to two decimals, written in the shortest form, always with a point: 3 gives "3.0".
std::string twinFigureText(double value);
// The shortest text that reads back to value, always with a point.
std::string twinShortestText(double value);

}  // namespace quillory
