#pragma once

// The outline rail and menu while review mode is on: one row per step, a
// check mark on the steps that are done, progress in each subtitle.

#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "app/screens/assessments/widgets/review_mode/review_steps.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The icon of review mode wherever it is switched or shown.
inline constexpr const char* kReviewModeIcon = "rate_review";
inline constexpr const char* kReviewOutlineKeyPrefix = "review_outline_step_";

// "<reviewed>/<count> reviewed · <money>" for a node with a step, else the money alone.
std::string reviewOutlineSubtitle(const LineItemOutlineNode& node, const ReviewStep* step,
                                  std::string_view currencySymbol);

// onSelect receives a step id.
LineItemOutlineSpec reviewOutlineSpec(const std::optional<std::string>& currentStepId,
                                      std::function<void(const std::string& stepId)> onSelect,
                                      const OutlineNodesPtr& outline, const ReviewSteps& steps);

}  // namespace quillory
