#pragma once

// What a site visit does with its jobs (assessments): share it, create an
// assessment from it, attach it, move it between assessments, detach it; the
// chooser of one of its assessments, the question asked before cited evidence
// leaves an assessment, and the dialog helper the site-visit views share.

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}
namespace vondi {
struct InspectionRecord;
struct InspectionRef;
}  // namespace vondi

namespace quillory {

class InspectionController;
struct InspectionTarget;

enum class InspectionJobAction { share, createAssessment, attach, move, detach };

// The menu label: "Share", "Create assessment", ...
std::string_view inspectionJobActionLabel(InspectionJobAction action);
// share, create and attach always; move and detach once the visit is on an assessment.
std::vector<InspectionJobAction> inspectionJobActions(const vondi::InspectionRecord& record);

// Runs the action for the session of target; completes when it and its toast
// are done. Writes go through the session's perform, so failures become its error.
engine::Future<void> runInspectionJobAction(Gtk::Widget& context, engine::Ref ref, InspectionTarget target,
                                            InspectionJobAction action);

// The target's assessment, else the only one, else the user's choice from a
// titled chooser; none when the visit is on none or the chooser is dismissed.
engine::Future<std::optional<vondi::InspectionRef>> pickInspectionJob(Gtk::Widget& context,
                                                                       const vondi::InspectionRecord& record,
                                                                       const InspectionTarget& target,
                                                                       std::string title);

// "1 line item on this assessment cite ..." / "<n> line items on ...".
std::string inspectionCitationText(std::int64_t citedLineItems);

// Runs action(false) in perform; when the backend says line items cite the
// visit, asks (while context is shown) and on "Continue" runs action(true) in
// perform. True when a run completed.
engine::Future<bool> confirmingCitations(Gtk::Widget& context, std::shared_ptr<InspectionController> controller,
                                         std::function<engine::Future<void>(bool confirm)> action);

// Builds a dialog's managed content, given how to close it with a result
// (none: closed without one).
template <typename R>
using InspectionDialogBuilder = std::function<Gtk::Widget*(std::function<void(std::optional<R>)> close)>;

namespace detail {
// Opens what build makes over the overlay layer above context; completes once
// it has closed, by its close, a dismissal or its opener going. Completes at
// once when there is no layer.
engine::Future<void> openInspectionDialog(Gtk::Widget& context,
                                          std::function<Gtk::Widget*(std::function<void()> close)> build);
}  // namespace detail

// Shows the dialog and answers its result once it has fully closed; none when
// it was dismissed or could not be shown.
template <typename R>
engine::Future<std::optional<R>> showInspectionDialog(Gtk::Widget& context, InspectionDialogBuilder<R> builder) {
    auto result = std::make_shared<std::optional<R>>();
    engine::Future<void> closed =
        detail::openInspectionDialog(context, [builder = std::move(builder), result](std::function<void()> close) {
            return builder([result, close = std::move(close)](std::optional<R> value) {
                *result = std::move(value);
                close();
            });
        });
    return [](engine::Future<void> closed, std::shared_ptr<std::optional<R>> result) -> engine::Future<std::optional<R>> {
        co_await closed;
        co_return std::move(*result);
    }(std::move(closed), std::move(result));
}

}  // namespace quillory
