#pragma once

// Review mode walks an estimate one line-item group at a time. These are the
// pure computations behind it: which items are reviewable, the ordered steps
// and the current one. An item counts as reviewed when it has been approved.

#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

inline constexpr const char* kUngroupedStepId = "__ungrouped__";

bool isLineItemReviewed(const vondi::LineItem& item);

// One step. It refers to the items of the tree it was made from; a step list
// keeps that tree alive.
struct ReviewStep {
    std::string id;
    // Labels of the enclosing groups' steps, outermost first.
    std::vector<std::string> path;
    // What the list shows while the step is current.
    std::vector<vondi::LineItemPtr> rootItems;
    // The reviewable items.
    std::vector<const vondi::LineItem*> items;
    double total = 0;
    std::size_t warningCount = 0;
    std::string label;

    bool isReviewed() const;
    std::size_t reviewedCount() const;
};

// At least one item, every one reviewed: a step without items is never done.
bool reviewStepDone(const ReviewStep* step);

// A new list object on every computation: the list compares them by identity.
using ReviewSteps = std::shared_ptr<const std::vector<ReviewStep>>;

struct ReviewStepsResult {
    OutlineNodesPtr outline;
    ReviewSteps steps;
};

// The group's non-group children plus the reviewable items of every group
// below it, whether reached through sub-groups or ordinary items, in stored
// order. Children of ordinary items are never reviewable themselves.
std::vector<vondi::LineItemPtr> reviewableItemsInGroup(const vondi::LineItem& group);

// One step per group, parent before its nested groups, then "Ungrouped" for
// the top-level ordinary items when there are any.
ReviewStepsResult computeReviewSteps(std::vector<vondi::LineItemPtr> roots);

// The index of the step with that id, else 0.
std::size_t resolveCurrentStepIndex(const std::vector<ReviewStep>& steps, const std::optional<std::string>& stepId);

}  // namespace quillory
