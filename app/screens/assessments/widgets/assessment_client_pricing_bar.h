#pragma once

// The strip under the assessment header: the assessment's client and the
// price lists that apply to it, judged on the day of the inspection.

#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

namespace quillory {

class AssessmentClientPricingBar : public Gtk::Box {
public:
    // Empty (no children) without an assessment, or with neither a client nor a price list.
    explicit AssessmentClientPricingBar(vondi::AssessmentPtr assessment);

    bool isEmpty() const { return get_children().empty(); }
};

}  // namespace quillory
