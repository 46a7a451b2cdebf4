#pragma once

// Approves or un-approves one line item, or every reviewable item of a
// group, from its row. It only shows what it is given: the new state shows
// once the list rebuilds from the refreshed items.

#include "engine/ui/view.h"

#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

namespace quillory {

enum class ReviewApprovalScope { item, group };

// The tooltip: what a press does, after the approval summary and a line break when there is one.
std::string reviewApprovalTooltip(ReviewApprovalScope scope, bool approved,
                                  const std::optional<std::string>& approvalSummary);

// Review mode's buttons: filled in the primary colour, or outlined.
void setReviewButtonLook(Gtk::Button& button, bool filled, const std::string& padding);

struct ReviewApprovalButtonInputs {
    std::string targetId;
    ReviewApprovalScope scope = ReviewApprovalScope::item;
    bool approved = false;
    std::optional<std::string> approvalSummary;
    // Receives the wanted approval.
    std::function<void(bool approve)> onChanged;
    // Icon only, 32 by 32, for table rows; else a labelled button 44 high.
    bool compact = false;
};

class ReviewApprovalButton : public engine::ui::View<Gtk::Button> {
public:
    ReviewApprovalButton(engine::Ref ref, ReviewApprovalButtonInputs inputs);
    ~ReviewApprovalButton() override;

    // "review_item_<id>" or "review_group_<id>".
    static std::string keyFor(ReviewApprovalScope scope, const std::string& targetId);

private:
    ReviewApprovalButtonInputs inputs_;
};

}  // namespace quillory
