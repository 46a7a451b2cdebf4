/*
 * Offers two actions that each open a picker and hand its choice to the same callback. An action
 * starts a coroutine and returns at once; the coroutine waits for the picker and then checks the
 * answer, the view and the callback before it delivers. Because the view may be destroyed during
 * that wait, a TriggerWatch is set up before the picker opens.
 */
#include "vondi_common/widgets/files/existing_file_source_actions.h"

#include "engine/async/future.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/widgets/files/assessment_file_picker_dialog.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/record_file_picker_dialog.h"

#include <gtkmm/widget.h>

#include <memory>
#include <set>

namespace vondi {

namespace {

// Whether the view an action ran in is still there when its picker answers.
struct TriggerWatch {
    std::shared_ptr<bool> mounted = std::make_shared<bool>(true);
    engine::Subscription destroyed;

    explicit TriggerWatch(Gtk::Widget& view) {
        // The handler holds its own share of the flag, so it does not depend on where the watch
        // lives.
        destroyed = engine::ui::onWidgetDestroy(view, [flag = mounted] { *flag = false; });
    }
    // The flag must be tested first: once it is false the view is destroyed and may not be
    // touched. A view that is merely unmapped also counts as gone.
    bool stillMounted(Gtk::Widget& view) const { return *mounted && view.get_toplevel() && view.get_mapped(); }
};

// The arguments are taken by value because they must outlast the co_await; view stays a bare
// pointer, so using it afterwards has to go through the watch.
engine::Future<void> pickFromAssessments(Gtk::Widget* view, engine::Ref ref, std::set<std::string> excludedIds,
                                         AttachExistingFiles onFiles) {
    auto watch = std::make_shared<TriggerWatch>(*view);
    PickedAssessmentFiles picked = co_await AssessmentFilePickerDialog::show(*view, ref, std::move(excludedIds));
    if (!picked || picked->empty() || !watch->stillMounted(*view) || !onFiles) co_return;
    onFiles(std::move(*picked));
}

engine::Future<void> pickFromRecords(Gtk::Widget* view, engine::Ref ref, std::set<std::string> excludedIds,
                                     AttachExistingFiles onFiles) {
    auto watch = std::make_shared<TriggerWatch>(*view);
    PickedRecord picked = co_await RecordFilePickerDialog::show(*view, ref, std::move(excludedIds));
    // Both an absent answer and a null record inside one end here.
    if (!picked || !*picked || !watch->stillMounted(*view) || !onFiles) co_return;
    onFiles({std::move(*picked)});
}

}  // namespace

std::vector<FilesSourceAction> existingFileSourceActions(engine::Ref ref, std::vector<std::string> excludedIds,
                                                         AttachExistingFiles onFiles) {
    const std::set<std::string> excluded(excludedIds.begin(), excludedIds.end());
    std::vector<FilesSourceAction> actions;
    actions.push_back({"From Assessments", kPanelAssessmentsGlyph, [ref, excluded, onFiles](Gtk::Widget& view) {
                           engine::unawaited(pickFromAssessments(&view, ref, excluded, onFiles));
                       }});
    actions.push_back({"From Records", kPanelRecordsGlyph, [ref, excluded, onFiles](Gtk::Widget& view) {
                           engine::unawaited(pickFromRecords(&view, ref, excluded, onFiles));
                       }});
    return actions;
}

}  // namespace vondi
