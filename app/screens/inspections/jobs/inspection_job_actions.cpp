#include "app/screens/inspections/jobs/inspection_job_actions.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/inspections/jobs/inspection_share_dialog.h"
#include "app/screens/inspections/steps/step_widgets.h"
#include "app/screens/reports/widgets/assessment_picker_dialog.h"
#include "app/services/api/inspection_api.h"
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/services/providers/inspection_provider.h"
#include "app/widgets/shared/assessment_creation_context.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <cstdint>

namespace quillory {

namespace detail {

engine::Future<void> openInspectionDialog(Gtk::Widget& context,
                                          std::function<Gtk::Widget*(std::function<void()> close)> build) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) return engine::makeReadyFuture();
    struct Open {
        engine::Completer<void> completer;
        engine::ui::OverlayLayer* layer = nullptr;
        std::uint64_t entry = 0;
        bool closed = false;
    };
    auto open = std::make_shared<Open>();
    open->layer = layer;
    std::weak_ptr<Open> weak = open;
    Gtk::Widget* content = build([weak] {
        auto held = weak.lock();
        if (!held || held->closed) return;
        held->closed = true;
        held->layer->closeEntry(held->entry);
        if (!held->completer.isCompleted()) held->completer.complete();
    });
    auto* card = Gtk::manage(new vondi::AppCard(
        *content, {.padding = vondi::EdgeInsets::all(24), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    card->set_name("inspection_dialog_card");
    card->show_all();
    open->entry = layer->openEntry(context, *card, {.name = "inspection_dialog"}, [open] {
        open->closed = true;
        if (!open->completer.isCompleted()) open->completer.complete();
    });
    return open->completer.future();
}

}  // namespace detail

namespace {

std::string nameOr(const std::string& name, const char* fallback) { return name.empty() ? std::string(fallback) : name; }

Gtk::Box* dialogColumn(const std::string& name, const std::string& title) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name(name);
    box->set_size_request(380, -1);
    auto* heading = stepLabel(title, name + "_title");
    heading->get_style_context()->add_class("title");
    box->pack_start(*heading, false, false);
    return box;
}

engine::Future<void> catchingConflict(std::function<engine::Future<void>(bool)> action,
                                      std::shared_ptr<std::optional<std::int64_t>> conflict) {
    try {
        co_await action(false);
    } catch (const CitedLineItemsConflict& cited) {
        *conflict = cited.citedLineItems();
    }
}

engine::Future<void> confirmed(std::function<engine::Future<void>(bool)> action) { co_await action(true); }

engine::Future<void> attachStep(std::shared_ptr<InspectionController> controller, std::string assessmentId,
                                std::optional<std::string> moveFrom, bool confirm) {
    co_await controller->attachTo(std::move(assessmentId), std::move(moveFrom), confirm);
}

engine::Future<void> detachStep(std::shared_ptr<InspectionController> controller, std::string assessmentId, bool confirm) {
    co_await controller->detach(std::move(assessmentId), confirm);
}

engine::Future<void> runAction(WidgetHandle handle, engine::Ref ref, std::shared_ptr<InspectionController> controller,
                               vondi::InspectionRecord record, InspectionTarget target, InspectionJobAction action) {
    using Toasts = BuildContextExtensions;
    switch (action) {
        case InspectionJobAction::share: {
            Gtk::Widget* context = handle.get();
            if (!context) co_return;
            co_await showInspectionShareDialog(*context, ref, record);
            co_return;
        }
        case InspectionJobAction::createAssessment: {
            Gtk::Widget* context = handle.get();
            if (!context) co_return;
            AssessmentCreationContext creation = AssessmentCreationContext::standalone(
                {.defaultTitle = record.title.empty() ? std::nullopt : std::optional<std::string>(record.title),
                 .defaultCategory = "DAMAGEASSESSMENT",
                 .inspectionRecordIds = {record.id}});
            co_await createAssessmentCreationHandler(*context, ref).handleAssessmentCreation(std::move(creation));
            co_await controller->refresh();
            co_return;
        }
        case InspectionJobAction::attach: {
            Gtk::Widget* context = handle.get();
            if (!context) co_return;
            vondi::AssessmentPtr chosen = co_await showAssessmentPickerDialog(*context, ref, "Attach site visit to");
            if (!chosen || !handle.get()) co_return;
            const std::string name = chosen->name.value_or("");
            if (record.isOn(chosen->id)) {
                Toasts::showInfoToast(*handle.get(), "Site visit is already on " + nameOr(name, "that assessment"));
                co_return;
            }
            const bool done = co_await controller->perform(
                [controller, id = chosen->id] { return attachStep(controller, id, std::nullopt, false); });
            if (done && handle.get()) Toasts::showSuccessToast(*handle.get(), "Site visit attached to " + nameOr(name, "the assessment"));
            co_return;
        }
        case InspectionJobAction::move: {
            Gtk::Widget* context = handle.get();
            if (!context) co_return;
            std::optional<vondi::InspectionRef> from = co_await pickInspectionJob(*context, record, target, "Move site visit from");
            if (!from || !handle.get()) co_return;
            vondi::AssessmentPtr to = co_await showAssessmentPickerDialog(*handle.get(), ref, "Move site visit to");
            if (!to || to->id == from->id || !handle.get()) co_return;
            const std::string name = to->name.value_or("");
            const bool done = co_await confirmingCitations(
                *handle.get(), controller, [controller, id = to->id, fromId = from->id](bool confirm) {
                    return attachStep(controller, id, fromId, confirm);
                });
            if (done && handle.get()) Toasts::showSuccessToast(*handle.get(), "Site visit moved to " + nameOr(name, "the assessment"));
            co_return;
        }
        case InspectionJobAction::detach: {
            Gtk::Widget* context = handle.get();
            if (!context) co_return;
            std::optional<vondi::InspectionRef> from = co_await pickInspectionJob(*context, record, target, "Detach site visit from");
            if (!from || !handle.get()) co_return;
            const bool done = co_await confirmingCitations(
                *handle.get(), controller,
                [controller, id = from->id](bool confirm) { return detachStep(controller, id, confirm); });
            if (done && handle.get()) {
                Toasts::showSuccessToast(*handle.get(), "Site visit detached from " + nameOr(from->name, "the assessment"));
            }
            co_return;
        }
    }
}

engine::Future<bool> askAndConfirm(WidgetHandle handle, std::shared_ptr<InspectionController> controller,
                                   std::function<engine::Future<void>(bool)> action) {
    auto conflict = std::make_shared<std::optional<std::int64_t>>();
    const bool ran = co_await controller->perform([action, conflict] { return catchingConflict(action, conflict); });
    if (!ran || !*conflict) co_return ran;
    Gtk::Widget* context = handle.get();
    if (!context) co_return false;
    const std::int64_t count = **conflict;
    std::optional<bool> answer = co_await showInspectionDialog<bool>(
        *context, [count](std::function<void(std::optional<bool>)> close) -> Gtk::Widget* {
            auto* box = dialogColumn("inspection_citations", "Line items cite this site visit");
            box->pack_start(*stepLabel(inspectionCitationText(count), "inspection_citations_text"), false, false);
            auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            buttons->set_halign(Gtk::ALIGN_END);
            auto* cancel = stepButton("inspection_citations_cancel", "Cancel", StepButtonWeight::text);
            auto* go = stepButton("inspection_citations_continue", "Continue", StepButtonWeight::filled);
            cancel->signal_clicked().connect([close] { close(false); });
            go->signal_clicked().connect([close] { close(true); });
            buttons->pack_start(*cancel, false, false);
            buttons->pack_start(*go, false, false);
            box->pack_start(*buttons, false, false);
            return box;
        });
    if (answer != true) co_return false;
    co_return co_await controller->perform([action] { return confirmed(action); });
}

}  // namespace

std::string_view inspectionJobActionLabel(InspectionJobAction action) {
    switch (action) {
        case InspectionJobAction::share: return "Share";
        case InspectionJobAction::createAssessment: return "Create assessment";
        case InspectionJobAction::attach: return "Attach to existing assessment";
        case InspectionJobAction::move: return "Move to another assessment";
        case InspectionJobAction::detach: return "Detach from assessment";
    }
    return "";
}

std::vector<InspectionJobAction> inspectionJobActions(const vondi::InspectionRecord& record) {
    std::vector<InspectionJobAction> out{InspectionJobAction::share, InspectionJobAction::createAssessment,
                                         InspectionJobAction::attach};
    if (!record.assessments.empty()) {
        out.push_back(InspectionJobAction::move);
        out.push_back(InspectionJobAction::detach);
    }
    return out;
}

std::string inspectionCitationText(std::int64_t citedLineItems) {
    const std::string count = citedLineItems == 1 ? std::string("1 line item") : std::to_string(citedLineItems) + " line items";
    return count +
           " on this assessment cite this site visit's observations or photos. The visit's photos and their damage leave "
           "this assessment with it; the line items stay but lose those citations. Other assessments sharing the visit "
           "keep theirs.";
}

engine::Future<bool> confirmingCitations(Gtk::Widget& context, std::shared_ptr<InspectionController> controller,
                                         std::function<engine::Future<void>(bool confirm)> action) {
    return askAndConfirm(WidgetHandle::track(context), std::move(controller), std::move(action));
}

engine::Future<std::optional<vondi::InspectionRef>> pickInspectionJob(Gtk::Widget& context,
                                                                       const vondi::InspectionRecord& record,
                                                                       const InspectionTarget& target,
                                                                       std::string title) {
    using Picked = std::optional<vondi::InspectionRef>;
    if (target.assessment) {
        for (const auto& assessment : record.assessments) {
            if (assessment.id == *target.assessment) return engine::makeReadyFuture<Picked>(assessment);
        }
    }
    if (record.assessments.size() == 1) return engine::makeReadyFuture<Picked>(record.assessments.front());
    if (record.assessments.empty()) return engine::makeReadyFuture<Picked>(std::nullopt);
    std::vector<vondi::InspectionRef> options = record.assessments;
    engine::Future<std::optional<std::size_t>> chosen = showInspectionDialog<std::size_t>(
        context, [title = std::move(title), options](std::function<void(std::optional<std::size_t>)> close) -> Gtk::Widget* {
            auto* box = dialogColumn("inspection_job_chooser", title);
            for (std::size_t i = 0; i < options.size(); ++i) {
                auto* option = stepButton("inspection_job_option_" + options[i].id, nameOr(options[i].name, "the assessment"),
                                          StepButtonWeight::text);
                option->set_halign(Gtk::ALIGN_FILL);
                option->signal_clicked().connect([close, i] { close(i); });
                box->pack_start(*option, false, false);
            }
            return box;
        });
    return [](engine::Future<std::optional<std::size_t>> chosen,
              std::vector<vondi::InspectionRef> options) -> engine::Future<Picked> {
        std::optional<std::size_t> index = co_await chosen;
        if (!index || *index >= options.size()) co_return std::nullopt;
        co_return options[*index];
    }(std::move(chosen), std::move(options));
}

engine::Future<void> runInspectionJobAction(Gtk::Widget& context, engine::Ref ref, InspectionTarget target,
                                            InspectionJobAction action) {
    auto controller = ref.read(inspectionProvider(target).notifier());
    if (!controller || !controller->state().record) return engine::makeReadyFuture();
    vondi::InspectionRecord record = *controller->state().record;
    return runAction(WidgetHandle::track(context), std::move(ref), std::move(controller), std::move(record),
                     std::move(target), action);
}

}  // namespace quillory
