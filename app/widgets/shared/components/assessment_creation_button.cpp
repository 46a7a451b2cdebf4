#include "app/widgets/shared/components/assessment_creation_button.h"

#include "app/core/build_context_extensions.h"
#include "app/services/handlers/assessment_creation_handler.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include <exception>
#include <utility>

namespace quillory {

namespace {

// The theme's filled button: primary behind on-primary, at least 36 high, the small corners.
constexpr const char* kFilledCss =
    "button { background-image: none; background-color: @theme_selected_bg_color;"
    " color: @theme_selected_fg_color; border: none; border-radius: 8px; min-height: 36px;"
    " padding: 0 16px; box-shadow: none; }"
    // Busy, it keeps its colours: the spinner tells that it waits.
    "button:disabled { background-color: @theme_selected_bg_color; color: @theme_selected_fg_color; }";
// On the button's colour, at full strength while the button is disabled.
constexpr const char* kSpinnerCss =
    "spinner { color: @theme_selected_fg_color; } spinner:checked:disabled { opacity: 1; }";

}  // namespace

AssessmentCreationButton::AssessmentCreationButton(engine::Ref ref, AssessmentCreationContext context,
                                                   std::function<void()> onCreated, Run run)
    : View(std::move(ref)), context_(std::move(context)), onCreated_(std::move(onCreated)), run_(std::move(run)) {
    set_name("assessment_creation_button");
    vondi::setOwnStylesheet(*this, "assessment-creation-button", kFilledCss);
    const bool forEvent = context_.creationType() == AssessmentCreationType::event;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(Gtk::ALIGN_CENTER);
    // The icon and the spinner share one place; busy shows the spinner.
    lead_ = Gtk::manage(new Gtk::Stack());
    lead_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    icon_ = Gtk::manage(Glib::wrap(vondi::materialIcon(forEvent ? "add_task" : "add", 16)));
    icon_->set_name("assessment_creation_button_icon");
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("assessment_creation_button_spinner");
    spinner_->set_size_request(16, 16);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*spinner_, "assessment-creation-spinner", kSpinnerCss);
    lead_->add(*icon_, "icon");
    lead_->add(*spinner_, "spinner");
    auto* label = Gtk::manage(new Gtk::Label(forEvent ? "Create Assessment" : "New Assessment"));
    label->set_name("assessment_creation_button_label");
    label->set_line_wrap(false);
    label->set_ellipsize(Pango::ELLIPSIZE_NONE);
    row->pack_start(*lead_, false, false);
    row->pack_start(*label, false, false);
    add(*row);
    row->show_all();
    lead_->set_visible_child("icon");
    signal_clicked().connect([this] { press(); });
}

AssessmentCreationButton::~AssessmentCreationButton() = default;

AssessmentCreationButton* AssessmentCreationButton::forProperty(engine::Ref ref, std::function<void()> callback,
                                                                vondi::PropertyPtr property) {
    return Gtk::manage(new AssessmentCreationButton(std::move(ref),
                                                    AssessmentCreationContext::forProperty(std::move(property)),
                                                    std::move(callback)));
}

void AssessmentCreationButton::onMount() {
    if (!handler_) {
        handler_ = std::make_unique<AssessmentCreationHandler>(createAssessmentCreationHandler(*this, ref()));
    }
}

void AssessmentCreationButton::press() {
    if (busy_ || !handler_) return;
    setBusy(true);
    spawn(create());
}

engine::Future<void> AssessmentCreationButton::create() {
    std::weak_ptr<bool> alive = alive_;
    AssessmentCreationCallbacks callbacks;
    callbacks.onSuccess = [this, alive] {
        if (alive.expired()) return;
        setBusy(false);
        if (onCreated_) onCreated_();
    };
    callbacks.onCancelled = [this, alive] {
        if (!alive.expired()) setBusy(false);
    };
    // Given a callback, the handler logs the text and shows none.
    callbacks.onError = [this, alive](const std::string&) {
        if (!alive.expired()) setBusy(false);
    };
    std::exception_ptr failure;
    try {
        if (run_) {
            co_await run_(*handler_, context_, std::move(callbacks));
        } else {
            co_await handler_->handleAssessmentCreation(context_, std::move(callbacks));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !alive.expired()) {
        setBusy(false);
        BuildContextExtensions::showErrorToast(*this, "Failed to create assessment: " + vondi::errorText(failure));
    }
}

void AssessmentCreationButton::setBusy(bool busy) {
    busy_ = busy;
    set_sensitive(!busy);
    if (busy) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    lead_->set_visible_child(busy ? "spinner" : "icon");
}

}  // namespace quillory
