#pragma once

// the customer quotes of an assessment: a placeholder showing its input until the tab is built here.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

namespace quillory {

class CustomerQuotesTab : public engine::ui::View<Gtk::Box> {
public:
    CustomerQuotesTab(engine::Ref ref, vondi::AssessmentPtr assessment);

    const vondi::AssessmentPtr& assessment() const { return assessment_; }

private:
    vondi::AssessmentPtr assessment_;
};

}  // namespace quillory
