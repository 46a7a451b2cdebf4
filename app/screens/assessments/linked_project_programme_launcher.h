#pragma once

// Opens the programme dialog for an assessment and starts the programme
// generation with what it answers; one dialog at a time per page.

#include "app/screens/assessments/widgets/project_programme_dialog_result.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class LinkedProjectProgrammeLauncher {
public:
    using DialogOpener = std::function<engine::Future<std::optional<ProjectProgrammeDialogResult>>(
        Gtk::Widget& context, std::string defaultProjectName)>;

    // The programme dialog unless a test gives another.
    explicit LinkedProjectProgrammeLauncher(DialogOpener opener = {});

    bool busy() const { return busy_; }

    // Nothing while a dialog is open or a generation runs; a failure of the
    // dialog reaches the caller, one of the generation a toast.
    engine::Future<void> generate(std::string sourceAssessmentId, WidgetHandle context, std::string defaultProjectName,
                                  std::function<void()> onStarted, engine::Ref ref);

private:
    DialogOpener opener_;
    bool busy_ = false;
};

}  // namespace quillory
