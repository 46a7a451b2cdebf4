#pragma once

// Running an assessment in its chat from any of the screens' run controls,
// the run's error dialog, and the openers of the screens' assessment-level
// dialogs with the programme-generation watch.

#include "app/screens/assessments/widgets/project_programme_dialog_result.h"
#include "app/screens/assessments/widgets/run_assessment_wording.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// Hands the assessment to the agent in its chat with the delivery the chat
// applies, then clears the user's delivery choice, restores a minimised chat
// panel and says so in a toast. The hand-over goes on when the view closes;
// only the view's own steps stop. A failure of the run ends in the error
// dialog (a toast without a dialog layer); only a failure to read the
// delivery reaches the caller. An empty custom prompt counts as none.
engine::Future<void> runAssessmentFromMenu(engine::Ref ref, WidgetHandle context, std::string assessmentId,
                                           std::optional<std::string> category,
                                           std::optional<std::string> customPrompt = std::nullopt);

// "Assessment Failed" with the message as plain text and "OK"; completes when closed.
engine::Future<void> showRunErrorDialog(Gtk::Widget& context, std::string message);

// The snapshots opener is SnapshotsDialog::show (snapshots_dialog.h), the
// report options opener ReportGenerationOptionsDialog::show
// (report_generation_options_dialog.h).

// "Generate project", modal; none when cancelled or dismissed by a tap outside.
engine::Future<std::optional<ProjectProgrammeDialogResult>> showProjectProgrammeDialog(
    Gtk::Widget& context, std::string defaultProjectName);

// Whether a programme is being generated for the assessment's project. Every
// read is a watch of ref, so the caller rebuilds when any of them changes.
bool watchLinkedProjectGenerationActive(const engine::Ref& ref, const std::string& assessmentId);

}  // namespace quillory
