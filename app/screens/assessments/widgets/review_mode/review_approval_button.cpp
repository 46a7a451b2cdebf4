#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"

#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace quillory {

std::string reviewApprovalTooltip(ReviewApprovalScope scope, bool approved,
                                  const std::optional<std::string>& approvalSummary) {
    const bool group = scope == ReviewApprovalScope::group;
    if (!approved) return group ? "Approve all items in this group" : "Approve item";
    const std::string action = group ? "Tap to unapprove all items in this group" : "Tap to unapprove";
    return approvalSummary ? *approvalSummary + "\n" + action : action;
}

void setReviewButtonLook(Gtk::Button& button, bool filled, const std::string& padding) {
    const auto& colors = vondi::appThemeOf(button).colorScheme;
    const std::string fill = filled ? "background: " + vondi::cssColor(colors.primary) + "; border: none;"
                                    : "background: transparent; border: 1px solid " + vondi::cssColor(colors.outline) + ";";
    vondi::setOwnStylesheet(button, "quillory-review-button",
                            "* { " + fill + " border-radius: 8px; min-width: 0; min-height: 0; padding: " + padding + "; }");
}

std::string ReviewApprovalButton::keyFor(ReviewApprovalScope scope, const std::string& targetId) {
    return std::string(scope == ReviewApprovalScope::group ? "review_group_" : "review_item_") + targetId;
}

ReviewApprovalButton::ReviewApprovalButton(engine::Ref ref, ReviewApprovalButtonInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    set_name(keyFor(inputs_.scope, inputs_.targetId));
    set_tooltip_text(reviewApprovalTooltip(inputs_.scope, inputs_.approved, inputs_.approvalSummary));
    const auto& colors = vondi::appThemeOf(*this).colorScheme;
    const bool approved = inputs_.approved;
    // Filled to approve; outlined once approved.
    const vondi::Argb foreground = approved ? colors.primary : colors.onPrimary;
    setReviewButtonLook(*this, !approved, inputs_.compact ? "0" : "0 12px");
    Gtk::Widget* icon = lineItemIcon(approved ? "check_circle" : "check", 18, foreground);
    set_valign(Gtk::ALIGN_CENTER);
    if (inputs_.compact) {
        set_size_request(32, 32);
        add(*icon);
    } else {
        set_size_request(-1, 44);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::manage(new Gtk::Label());
        text->set_name("review_approval_text");
        const std::string label = approved ? "Approved"
                                  : inputs_.scope == ReviewApprovalScope::group ? "Approve all"
                                                                                 : "Approve";
        setLabelLook(*text, label, {.color = foreground, .bold = true});
        row->pack_start(*text, Gtk::PACK_SHRINK);
        add(*row);
    }
    show_all_children();
    signal_clicked().connect([this] {
        if (inputs_.onChanged) inputs_.onChanged(!inputs_.approved);
    });
}

ReviewApprovalButton::~ReviewApprovalButton() = default;

}  // namespace quillory
