#include "app/screens/assessments/widgets/review_mode/review_outline.h"

#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"

#include <memory>
#include <unordered_map>

namespace quillory {

std::string reviewOutlineSubtitle(const LineItemOutlineNode& node, const ReviewStep* step,
                                  std::string_view currencySymbol) {
    std::string money = LineItemsComponents::formatMoney(currencySymbol, node.total());
    if (!step) return money;
    return std::to_string(step->reviewedCount()) + "/" + std::to_string(step->items.size()) + " reviewed · " + money;
}

LineItemOutlineSpec reviewOutlineSpec(const std::optional<std::string>& currentStepId,
                                      std::function<void(const std::string& stepId)> onSelect,
                                      const OutlineNodesPtr& outline, const ReviewSteps& steps) {
    // The index keeps the step list alive for as long as the outline outlineSpec's builders.
    using Index = std::unordered_map<std::string, const ReviewStep*>;
    auto index = std::make_shared<std::pair<ReviewSteps, Index>>();
    index->first = steps;
    if (steps) {
        for (const ReviewStep& step : *steps) index->second.emplace(step.id, &step);
    }
    const auto stepOf = [index](const LineItemOutlineNode& node) -> const ReviewStep* {
        const auto found = index->second.find(node.id());
        return found == index->second.end() ? nullptr : found->second;
    };

    LineItemOutlineSpec outlineSpec;
    outlineSpec.nodes = outline;
    outlineSpec.activeId = currentStepId;
    outlineSpec.onSelect = std::move(onSelect);
    outlineSpec.title = "Review outline";
    const ReviewStep* current = nullptr;
    if (currentStepId) {
        const auto found = index->second.find(*currentStepId);
        if (found != index->second.end()) current = found->second;
    }
    outlineSpec.buttonLabel = current ? current->label : "Select step";
    outlineSpec.buttonIcon = kReviewModeIcon;
    outlineSpec.keyPrefix = kReviewOutlineKeyPrefix;
    outlineSpec.expandAllInitially = false;
    outlineSpec.leadingBuilder = [stepOf](const Gtk::Widget& context, const LineItemOutlineNode& node) -> Gtk::Widget* {
        if (!reviewStepDone(stepOf(node))) return defaultOutlineLeading(context, node);
        return lineItemIcon("check_circle", 12, vondi::appThemeOf(context).colorScheme.primary);
    };
    outlineSpec.subtitleBuilder = [stepOf](const Gtk::Widget& context, const LineItemOutlineNode& node) {
        return reviewOutlineSubtitle(node, stepOf(node), vondi::currencySymbol(context));
    };
    return outlineSpec;
}

}  // namespace quillory
