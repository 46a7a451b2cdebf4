#pragma once

// Asks for a new report's name and an optional linked assessment, and shows
// the starting point it was opened from. Creates nothing: the caller does.

#include "app/screens/reports/widgets/report_starter_option.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

struct ReportCreationChoice {
    // The blank option when the dialog had none.
    ReportStarterOption option;
    // Trimmed; may be empty.
    std::string name;
    // Null when none was linked.
    vondi::AssessmentPtr assessment;
};

// Modal over the nearest dialog layer above context: the choice on
// "Create report", none on "Cancel", the close button, Escape or a tap outside.
engine::Future<std::optional<ReportCreationChoice>> showNewReportDialog(
    Gtk::Widget& context, engine::Ref ref, std::optional<ReportStarterOption> startFrom = std::nullopt);

// The line under the title: what the dialog leads to, or which option it starts from.
std::string newReportDialogSubtitle(const std::optional<ReportStarterOption>& startFrom);

}  // namespace quillory
