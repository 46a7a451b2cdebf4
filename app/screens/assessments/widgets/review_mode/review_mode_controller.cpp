#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"

#include "app/core/build_context_extensions.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/providers/change_signals.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

namespace quillory {

const engine::NotifierFamily<ReviewModeController> reviewModeControllerProvider =
    engine::notifierFamily<ReviewModeController>("reviewModeControllerProvider");

namespace {

std::optional<std::size_t> indexOfStep(const std::vector<ReviewStep>& steps, const std::string& id) {
    const auto found = std::find_if(steps.begin(), steps.end(), [&](const ReviewStep& step) { return step.id == id; });
    if (found == steps.end()) return std::nullopt;
    return static_cast<std::size_t>(found - steps.begin());
}

std::vector<const vondi::LineItem*> itemsWhere(const std::vector<const vondi::LineItem*>& items, bool reviewed) {
    std::vector<const vondi::LineItem*> kept;
    for (const vondi::LineItem* item : items) {
        if (isLineItemReviewed(*item) == reviewed) kept.push_back(item);
    }
    return kept;
}

// Awaits work and turns its failure into "<prefix><error>" while context is still shown.
engine::Future<void> withToast(Gtk::Widget& context, std::string prefix, engine::Future<void> work) {
    const WidgetHandle handle = WidgetHandle::track(context);
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (Gtk::Widget* widget = handle.get()) {
        BuildContextExtensions::showErrorToast(*widget, prefix + vondi::errorText(failure));
    }
}

}  // namespace

ReviewModeState ReviewModeState::copyWith(std::optional<bool> newEnabled,
                                          std::optional<std::string> newCurrentStepId) const {
    return {.enabled = newEnabled.value_or(enabled),
            .currentStepId = newCurrentStepId ? std::move(newCurrentStepId) : currentStepId};
}

std::vector<vondi::Json> reviewBatchEntries(const std::vector<const vondi::LineItem*>& items, bool approved) {
    std::vector<vondi::Json> entries;
    entries.reserve(items.size());
    for (const vondi::LineItem* item : items) {
        entries.push_back(vondi::Json::object({{"uid", item->id}, {"approved", approved}}));
    }
    return entries;
}

ReviewModeState ReviewModeController::build(const std::string&) { return {}; }

void ReviewModeController::toggle() { setState(state().copyWith(!state().enabled)); }

void ReviewModeController::goTo(const std::string& stepId) { setState(state().copyWith(std::nullopt, stepId)); }

void ReviewModeController::next(const std::vector<ReviewStep>& steps) {
    if (steps.empty()) return;
    const std::optional<std::string>& current = state().currentStepId;
    if (!current) return goTo(steps.front().id);
    const std::optional<std::size_t> index = indexOfStep(steps, *current);
    if (index && *index + 1 < steps.size()) goTo(steps[*index + 1].id);
}

void ReviewModeController::previous(const std::vector<ReviewStep>& steps) {
    const std::optional<std::string>& current = state().currentStepId;
    if (steps.empty() || !current) return;
    const std::optional<std::size_t> index = indexOfStep(steps, *current);
    if (index && *index > 0) goTo(steps[*index - 1].id);
}

void ReviewModeController::reconcileAfterRefresh(const std::vector<ReviewStep>& steps,
                                                 const std::vector<ReviewStep>& previousSteps) {
    if (!state().enabled || steps.empty()) return;
    const std::optional<std::string>& current = state().currentStepId;
    if (!current) return goTo(steps.front().id);
    if (indexOfStep(steps, *current)) return;
    if (const std::optional<std::size_t> at = indexOfStep(previousSteps, *current)) {
        std::unordered_set<std::string> surviving;
        for (const ReviewStep& step : steps) surviving.insert(step.id);
        const std::size_t a = *at;
        const std::size_t count = previousSteps.size();
        // Distance 0 is the missing step itself; the later neighbour wins a tie.
        for (std::size_t i = 1; i < count; ++i) {
            if (a + i < count && surviving.contains(previousSteps[a + i].id)) return goTo(previousSteps[a + i].id);
            if (i <= a && surviving.contains(previousSteps[a - i].id)) return goTo(previousSteps[a - i].id);
        }
    }
    goTo(steps.front().id);
}

engine::Future<void> ReviewModeController::setItemReviewed(ReviewHttpClient client, const vondi::LineItemPtr& item,
                                                           engine::Ref ref, bool approved) {
    return send(std::move(client), std::move(ref), reviewBatchEntries({item.get()}, approved));
}

engine::Future<void> ReviewModeController::setGroupReviewed(const vondi::LineItemPtr& group, ReviewHttpClient client,
                                                            engine::Ref ref, bool approved) {
    std::vector<const vondi::LineItem*> items;
    for (const vondi::LineItemPtr& item : reviewableItemsInGroup(*group)) {
        if (isLineItemReviewed(*item) != approved) items.push_back(item.get());
    }
    return send(std::move(client), std::move(ref), reviewBatchEntries(items, approved));
}

engine::Future<void> ReviewModeController::markReviewedAndNext(ReviewHttpClient client, engine::Ref ref,
                                                               const ReviewStep& step,
                                                               const std::vector<ReviewStep>& steps) {
    const std::vector<const vondi::LineItem*> unreviewed = itemsWhere(step.items, false);
    const std::unordered_set<const vondi::LineItem*> marking(unreviewed.begin(), unreviewed.end());
    if (const std::optional<std::size_t> at = indexOfStep(steps, step.id)) {
        const auto leftToReview = [&](const ReviewStep& candidate) {
            return std::any_of(candidate.items.begin(), candidate.items.end(), [&](const vondi::LineItem* item) {
                return !isLineItemReviewed(*item) && !marking.contains(item);
            });
        };
        const auto found = std::find_if(steps.begin() + static_cast<std::ptrdiff_t>(*at) + 1, steps.end(), leftToReview);
        if (found != steps.end()) goTo(found->id);
    }
    return send(std::move(client), std::move(ref), reviewBatchEntries(unreviewed, true));
}

engine::Future<void> ReviewModeController::unmarkReviewed(ReviewHttpClient client, engine::Ref ref,
                                                          const ReviewStep& step) {
    return send(std::move(client), std::move(ref), reviewBatchEntries(itemsWhere(step.items, true), false));
}

engine::Future<void> ReviewModeController::send(ReviewHttpClient client, engine::Ref ref,
                                                std::vector<vondi::Json> entries) {
    if (entries.empty()) co_return;
    co_await LineItemEditService(std::move(client)).batchEditLineItems(std::move(entries));
    notifyLineItemsChangedFromWidget(ref, assessmentId());
}

engine::Future<void> ReviewModeControllerContextExt::setItemReviewedWithToast(
    const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context, ReviewHttpClient client,
    const vondi::LineItemPtr& item, engine::Ref ref, bool approved) {
    return withToast(context, approved ? "Failed to mark item: " : "Failed to unmark item: ",
                     controller->setItemReviewed(std::move(client), item, std::move(ref), approved));
}

engine::Future<void> ReviewModeControllerContextExt::setGroupReviewedWithToast(
    const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context, const vondi::LineItemPtr& group,
    ReviewHttpClient client, engine::Ref ref, bool approved) {
    return withToast(context, approved ? "Failed to approve group: " : "Failed to unapprove group: ",
                     controller->setGroupReviewed(group, std::move(client), std::move(ref), approved));
}

engine::Future<void> ReviewModeControllerContextExt::markReviewedAndNextWithToast(
    const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context, ReviewHttpClient client,
    engine::Ref ref, const ReviewStep& step, const std::vector<ReviewStep>& steps) {
    return withToast(context, "Failed to mark reviewed: ",
                     controller->markReviewedAndNext(std::move(client), std::move(ref), step, steps));
}

engine::Future<void> ReviewModeControllerContextExt::unmarkReviewedWithToast(
    const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context, ReviewHttpClient client,
    engine::Ref ref, const ReviewStep& step) {
    return withToast(context, "Failed to unmark reviewed: ",
                     controller->unmarkReviewed(std::move(client), std::move(ref), step));
}

}  // namespace quillory
