#include "app/screens/assessments/widgets/review_mode/review_steps.h"

#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

bool isGroupItem(const vondi::LineItem& item) { return item.lineItemType && *item.lineItemType == "GROUP"; }

}  // namespace

bool isLineItemReviewed(const vondi::LineItem& item) { return !item.approvedBy.empty(); }

bool ReviewStep::isReviewed() const { return reviewedCount() == items.size(); }

std::size_t ReviewStep::reviewedCount() const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const vondi::LineItem* item) { return isLineItemReviewed(*item); }));
}

bool reviewStepDone(const ReviewStep* step) { return step && !step->items.empty() && step->isReviewed(); }

std::vector<vondi::LineItemPtr> reviewableItemsInGroup(const vondi::LineItem& group) {
    // A walk over one item's children: inside a group its ordinary children
    // are taken; below an ordinary item only groups are looked for.
    struct Walk {
        const std::vector<vondi::LineItemPtr>* children;
        std::size_t next;
        bool inGroup;
    };
    std::vector<vondi::LineItemPtr> items;
    std::vector<Walk> walks{{&group.childLineItems, 0, true}};
    while (!walks.empty()) {
        Walk& walk = walks.back();
        if (walk.next == walk.children->size()) {
            walks.pop_back();
            continue;
        }
        const vondi::LineItemPtr& child = (*walk.children)[walk.next++];
        if (!child) continue;
        const bool group = isGroupItem(*child);
        if (!group && walk.inGroup) items.push_back(child);
        if (!child->childLineItems.empty()) walks.push_back({&child->childLineItems, 0, group});
    }
    return items;
}

ReviewStepsResult computeReviewSteps(std::vector<vondi::LineItemPtr> roots) {
    const OutlineNodesPtr built = shareLineItemOutline(roots);
    struct Held {
        OutlineNodesPtr built;
        OutlineNodes withUngrouped;
        std::vector<ReviewStep> steps;
    };
    auto held = std::make_shared<Held>();
    held->built = built;

    struct Visit {
        const LineItemOutlineNode* node;
        std::vector<std::string> path;
    };
    std::vector<Visit> visits;
    for (auto it = built->rbegin(); it != built->rend(); ++it) visits.push_back({&*it, {}});
    while (!visits.empty()) {
        Visit visit = std::move(visits.back());
        visits.pop_back();
        const LineItemOutlineNode& node = *visit.node;
        std::vector<std::string> childPath = visit.path;
        childPath.push_back(node.label());
        for (auto it = node.children().rbegin(); it != node.children().rend(); ++it) visits.push_back({&*it, childPath});
        if (!node.hasItem()) continue;
        held->steps.push_back({.id = node.id(),
                               .path = std::move(visit.path),
                               .rootItems = node.item().childLineItems,
                               .items = node.items(),
                               .total = node.total(),
                               .warningCount = node.warningCount(),
                               .label = node.label()});
    }

    std::vector<vondi::LineItemPtr> ungrouped;
    for (vondi::LineItemPtr& root : sortLineItemsForDisplay(roots)) {
        if (root && !isGroupItem(*root)) ungrouped.push_back(std::move(root));
    }
    if (ungrouped.empty()) {
        const auto steps = ReviewSteps(held, &held->steps);
        return {built, steps};
    }

    ReviewStep step{.id = kUngroupedStepId, .rootItems = ungrouped, .label = "Ungrouped"};
    for (const vondi::LineItemPtr& item : ungrouped) {
        step.items.push_back(item.get());
        step.total += item->cost().value_or(0.0);
        if (lineItemHasWarningRecursive(*item)) ++step.warningCount;
    }
    held->withUngrouped = *built;
    held->withUngrouped.push_back(
        LineItemOutlineNode::detached(step.id, step.label, step.items, step.total, step.warningCount));
    held->steps.push_back(std::move(step));
    return {OutlineNodesPtr(held, &held->withUngrouped), ReviewSteps(held, &held->steps)};
}

std::size_t resolveCurrentStepIndex(const std::vector<ReviewStep>& steps, const std::optional<std::string>& stepId) {
    if (!stepId) return 0;
    const auto found = std::find_if(steps.begin(), steps.end(), [&](const ReviewStep& step) { return step.id == *stepId; });
    return found == steps.end() ? 0 : static_cast<std::size_t>(found - steps.begin());
}

}  // namespace quillory
