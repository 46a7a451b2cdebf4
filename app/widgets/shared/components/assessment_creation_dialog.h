#pragma once

// The dialog that creates an assessment or edits one. The full editor is not
// built yet: this form shows the record and answers it unchanged on "Save",
// or none on "Cancel".

#include "app/widgets/shared/assessment_creation_context.h"
#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

namespace Gtk {
class Widget;
}

namespace quillory {

struct AssessmentCreationDialog {
    // The saved assessment, or null when the dialog was closed without saving.
    // With existing it is the edit form.
    static engine::Future<vondi::AssessmentPtr> show(Gtk::Widget& context, AssessmentCreationContext creationContext,
                                                     vondi::AssessmentPtr existing = nullptr);
};

}  // namespace quillory
