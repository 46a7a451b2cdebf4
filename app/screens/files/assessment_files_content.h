#pragma once

// The file and photo list of one assessment. This form names the assessment
// and the view mode; the full list keeps these inputs.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

namespace quillory {

using vondi::FilesViewMode;

class AssessmentFilesContent : public engine::ui::View<Gtk::Box> {
public:
    AssessmentFilesContent(engine::Ref ref, vondi::AssessmentPtr assessment, FilesViewMode viewMode);
    ~AssessmentFilesContent() override;

    const vondi::AssessmentPtr& assessment() const { return assessment_; }
    FilesViewMode viewMode() const { return viewMode_; }

private:
    vondi::AssessmentPtr assessment_;
    FilesViewMode viewMode_;
};

}  // namespace quillory
