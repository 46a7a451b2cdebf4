#pragma once

// the quote requests of an assessment: a placeholder showing its input until the tab is built here.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

namespace quillory {

class QuoteRequestsTab : public engine::ui::View<Gtk::Box> {
public:
    QuoteRequestsTab(engine::Ref ref, vondi::AssessmentPtr assessment);

    const vondi::AssessmentPtr& assessment() const { return assessment_; }

private:
    vondi::AssessmentPtr assessment_;
};

}  // namespace quillory
