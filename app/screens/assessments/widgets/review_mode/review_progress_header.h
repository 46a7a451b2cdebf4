#pragma once

// Above the line items while review mode is on: the position among the
// steps, the current step's place and progress, and its main action. It only
// shows what it is given and reports presses through the callbacks.

#include "app/screens/assessments/widgets/review_mode/review_steps.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quillory {

struct ReviewProgressHeaderInputs {
    ReviewStep step;
    std::size_t stepIndex = 0;
    std::size_t stepCount = 0;
    bool canGoPrevious = false;
    bool canGoNext = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onMarkReviewedAndNext;
    // Absent: "Unmark all" shows disabled.
    std::function<void()> onUnmarkAll;
};

// "<reviewed>/<count> reviewed" or "No items to review", the money, then the warnings when there are any.
std::string reviewProgressSummary(const ReviewStep& step, std::string_view currencySymbol);

class ReviewProgressHeader : public engine::ui::View<Gtk::Box> {
public:
    ReviewProgressHeader(engine::Ref ref, ReviewProgressHeaderInputs inputs);
    ~ReviewProgressHeader() override;

private:
    void onMount() override;

    ReviewProgressHeaderInputs inputs_;
};

}  // namespace quillory
