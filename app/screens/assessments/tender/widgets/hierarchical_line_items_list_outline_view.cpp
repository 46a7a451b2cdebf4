// Keeps the outline rail's active node in step with the scroll position of
// the card list or the grid, folding each frame's scroll reports into one
// pass, and jumps to a node's row on a click on the rail.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_outline.h"

#include <gtkmm/scrolledwindow.h>

namespace quillory {

void HierarchicalLineItemsList::onTableVisibleRowChanged(int topRow) {
    tableTopRow_ = topRow;
    if (tableRowSyncScheduled_) return;
    tableRowSyncScheduled_ = true;
    tableSyncAfterFrame_ = afterFrame([this] {
        tableRowSyncScheduled_ = false;
        if (scopes().ended() || outlineJumpInFlight_) return;
        const auto candidate = tableOutlineCandidate(outlineIds_, shownRowIds(), tableTopRow_);
        if (!candidate || candidate == activeGroup_) return;
        activeGroup_ = candidate;
        scheduleOutline();
    });
}

// The wait for the frame keeps the frame clock running itself: no redraw of the whole
// list (the rail with it) on every scroll step.
void HierarchicalLineItemsList::scheduleOutlineSpy() {
    if (outlineJumpInFlight_ || outlineSpyScheduled_) return;
    outlineSpyScheduled_ = true;
    spyAfterFrame_ = afterFrame([this] { runOutlineSpy(); });
}

void HierarchicalLineItemsList::runOutlineSpy() {
    outlineSpyScheduled_ = false;
    if (scopes().ended() || outlineJumpInFlight_ || !cardScroll_ || !cardScroll_->get_realized()) return;
    ++outlineSpyPasses_;
    const auto rowTop = [this](const std::string& id) -> std::optional<double> {
        Gtk::Widget* row = rowContexts_.find(id);
        if (!row || !row->get_realized() || !row->get_mapped()) return std::nullopt;
        int x = 0;
        int y = 0;
        if (!row->translate_coordinates(*cardScroll_, 0, 0, x, y)) return std::nullopt;
        return static_cast<double>(y);
    };
    // In the scroll view's own coordinates its top edge is 0.
    const auto candidate = resolveOutlineActiveId(outlineIds_, rowTop, 0);
    if (!candidate || candidate == activeGroup_) return;
    activeGroup_ = candidate;
    scheduleOutline();
}

void HierarchicalLineItemsList::jumpToOutlineNode(const std::string& id) {
    state_.expandAncestorsOf(id, inputs_.items);
    state_.expandedParentIds.insert(id);
    activeGroup_ = id;
    outlineJumpInFlight_ = true;
    rebuild();
    scheduleOutline();
    jumpAfterFrame_ = afterFrame([this, id] {
        if (scopes().ended()) return;
        scrollRowIntoView(id, std::chrono::milliseconds(300), 0.05, [this] { outlineJumpInFlight_ = false; });
    });
    queue_draw();
}

}  // namespace quillory
