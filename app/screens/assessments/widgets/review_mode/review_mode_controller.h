#pragma once

// Review mode of one assessment: whether it is on, which step is current,
// and marking line items reviewed, which is approving them on the server.

#include "app/screens/assessments/widgets/review_mode/review_steps.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct ReviewModeState {
    bool enabled = false;
    std::optional<std::string> currentStepId;

    // An argument left out keeps the old value, so the current step is only
    // ever replaced, never cleared.
    ReviewModeState copyWith(std::optional<bool> enabled = std::nullopt,
                             std::optional<std::string> currentStepId = std::nullopt) const;
    bool operator==(const ReviewModeState&) const = default;
};

// One {"uid", "approved"} entry per item, in the items' order.
std::vector<vondi::Json> reviewBatchEntries(const std::vector<const vondi::LineItem*>& items, bool approved);

using ReviewHttpClient = std::shared_ptr<vondi::HttpClientWrapper>;

class ReviewModeController : public engine::Notifier<ReviewModeState, std::string> {
public:
    const std::string& assessmentId() const { return key(); }

    // --- moving between steps ---
    void toggle();
    // Not checked against the steps: the next reconcile repairs an unknown id.
    void goTo(const std::string& stepId);
    void next(const std::vector<ReviewStep>& steps);
    void previous(const std::vector<ReviewStep>& steps);
    // Keeps a current step that exists after the steps were recomputed: the
    // nearest surviving neighbour in the old order (the later one on a tie),
    // else the first step.
    void reconcileAfterRefresh(const std::vector<ReviewStep>& steps, const std::vector<ReviewStep>& previousSteps);

    // --- marking ---
    // Each completes once the batch edit has returned and the refresh of the
    // assessment's line items has started through ref; each fails with the
    // batch edit's error, and then nothing is refreshed. Calls are not
    // serialised: each sends its own batch and its refresh reconciles.
    engine::Future<void> setItemReviewed(ReviewHttpClient client, const vondi::LineItemPtr& item, engine::Ref ref,
                                         bool approved);
    // Only the group's reviewable items whose state differs; nothing at all when none does.
    engine::Future<void> setGroupReviewed(const vondi::LineItemPtr& group, ReviewHttpClient client, engine::Ref ref,
                                          bool approved);
    // Moves at once to the next step with an item left to review (treating
    // this step's items as done), then approves this step's unreviewed items.
    engine::Future<void> markReviewedAndNext(ReviewHttpClient client, engine::Ref ref, const ReviewStep& step,
                                             const std::vector<ReviewStep>& steps);
    engine::Future<void> unmarkReviewed(ReviewHttpClient client, engine::Ref ref, const ReviewStep& step);

protected:
    ReviewModeState build(const std::string& assessmentId) override;

private:
    engine::Future<void> send(ReviewHttpClient client, engine::Ref ref, std::vector<vondi::Json> entries);
};

// Kept for the container's life, so review mode survives leaving and reopening the screen.
extern const engine::NotifierFamily<ReviewModeController> reviewModeControllerProvider;

// The marking operations for views: they never fail; a failure becomes an
// error toast, shown only while context is still on screen.
struct ReviewModeControllerContextExt {
    static engine::Future<void> setItemReviewedWithToast(const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context,
                                                         ReviewHttpClient client, const vondi::LineItemPtr& item,
                                                         engine::Ref ref, bool approved);
    static engine::Future<void> setGroupReviewedWithToast(const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context,
                                                          const vondi::LineItemPtr& group, ReviewHttpClient client,
                                                          engine::Ref ref, bool approved);
    static engine::Future<void> markReviewedAndNextWithToast(const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context,
                                                             ReviewHttpClient client, engine::Ref ref,
                                                             const ReviewStep& step,
                                                             const std::vector<ReviewStep>& steps);
    static engine::Future<void> unmarkReviewedWithToast(const std::shared_ptr<ReviewModeController>& controller, Gtk::Widget& context,
                                                        ReviewHttpClient client, engine::Ref ref,
                                                        const ReviewStep& step);
};

}  // namespace quillory
