#include "app/screens/assessments/widgets/review_mode/review_progress_header.h"

#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

Gtk::Button* iconButton(const char* name, const char* icon, const char* tooltip, bool enabled,
                        const std::function<void()>& onPress, vondi::Argb color) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*lineItemIcon(icon, 18, color));
    button->set_sensitive(enabled);
    button->signal_clicked().connect([onPress] {
        if (onPress) onPress();
    });
    return button;
}

std::string joinPath(const std::vector<std::string>& path) {
    std::string text;
    for (const std::string& label : path) text += label + " › ";
    return text;
}

}  // namespace

std::string reviewProgressSummary(const ReviewStep& step, std::string_view currencySymbol) {
    std::string text = step.items.empty() ? std::string("No items to review")
                                          : std::to_string(step.reviewedCount()) + "/" +
                                                std::to_string(step.items.size()) + " reviewed";
    text += " · " + LineItemsComponents::formatMoney(currencySymbol, step.total);
    if (step.warningCount > 0) text += " · ⚠ " + std::to_string(step.warningCount);
    return text;
}

ReviewProgressHeader::ReviewProgressHeader(engine::Ref ref, ReviewProgressHeaderInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    set_name("review_progress_header");
}

ReviewProgressHeader::~ReviewProgressHeader() = default;

void ReviewProgressHeader::onMount() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& colors = theme.colorScheme;
    const ReviewStep& step = inputs_.step;
    const bool complete = reviewStepDone(&step);

    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    first->pack_start(*iconButton("review_prev", "chevron_left", "Previous step", inputs_.canGoPrevious,
                                  inputs_.onPrevious, colors.onSurface),
                      Gtk::PACK_SHRINK);
    auto* position = Gtk::manage(new Gtk::Label());
    position->set_name("review_step_position");
    setLabelLook(*position,
                 "Step " + std::to_string(inputs_.stepIndex + 1) + " of " + std::to_string(inputs_.stepCount), {});
    first->pack_start(*position, Gtk::PACK_SHRINK);
    first->pack_start(*iconButton("review_next", "chevron_right", "Next step", inputs_.canGoNext, inputs_.onNext,
                                  colors.onSurface),
                      Gtk::PACK_SHRINK);
    if (!step.path.empty()) {
        auto* path = Gtk::manage(new Gtk::Label());
        path->set_name("review_step_path");
        setLabelLook(*path, joinPath(step.path), {.color = colors.onSurfaceVariant});
        path->set_ellipsize(Pango::ELLIPSIZE_END);
        first->pack_start(*path, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name("review_step_label");
    setLabelLook(*label, step.label, {.style = &theme.textTheme.titleMedium, .bold = true});
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_xalign(0);
    first->pack_start(*label, Gtk::PACK_SHRINK);
    if (complete) {
        Gtk::Widget* check = lineItemIcon("check_circle", 18, colors.primary);
        check->set_name("review_step_done");
        first->pack_start(*check, Gtk::PACK_SHRINK);
    }
    Gtk::Button* action = nullptr;
    if (complete) {
        action = Gtk::manage(new Gtk::Button());
        action->set_name("review_unmark");
        auto* text = Gtk::manage(new Gtk::Label());
        setLabelLook(*text, "Unmark all", {.color = colors.primary, .bold = true});
        action->add(*text);
        setReviewButtonLook(*action, false, "4px 12px");
        action->set_sensitive(static_cast<bool>(inputs_.onUnmarkAll));
        action->signal_clicked().connect([this] {
            if (inputs_.onUnmarkAll) inputs_.onUnmarkAll();
        });
    } else if (!step.items.empty()) {
        action = Gtk::manage(new Gtk::Button());
        action->set_name("review_mark_next");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*lineItemIcon("check", 18, colors.onPrimary), Gtk::PACK_SHRINK);
        auto* text = Gtk::manage(new Gtk::Label());
        setLabelLook(*text, "Mark all reviewed & next", {.color = colors.onPrimary, .bold = true});
        row->pack_start(*text, Gtk::PACK_SHRINK);
        action->add(*row);
        setReviewButtonLook(*action, true, "4px 12px");
        action->signal_clicked().connect([this] {
            if (inputs_.onMarkReviewedAndNext) inputs_.onMarkReviewedAndNext();
        });
    }
    if (action) first->pack_end(*action, Gtk::PACK_SHRINK);
    pack_start(*first, Gtk::PACK_SHRINK);

    auto* summary = Gtk::manage(new Gtk::Label());
    summary->set_name("review_step_summary");
    summary->set_xalign(0);
    setLabelLook(*summary, reviewProgressSummary(step, vondi::currencySymbol(*this)),
                 {.style = &theme.textTheme.bodySmall, .color = colors.onSurfaceVariant});
    pack_start(*summary, Gtk::PACK_SHRINK);
    show_all_children();
}

}  // namespace quillory
