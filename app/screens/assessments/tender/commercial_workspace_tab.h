#pragma once

// The "Quotes & Invoices" tab in its least form: its name and inputs, until
// the commercial register is built in its place.

#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>

namespace quillory {

struct CommercialWorkspaceTabInputs {
    vondi::AssessmentPtr assessment;
    bool canEdit = false;
    std::function<void()> onShowLineItems;
};

class CommercialWorkspaceTab : public engine::ui::View<Gtk::Box> {
public:
    CommercialWorkspaceTab(engine::Ref ref, CommercialWorkspaceTabInputs inputs);
    void setInputs(CommercialWorkspaceTabInputs inputs);
    const CommercialWorkspaceTabInputs& inputs() const { return inputs_; }

private:
    void fill();
    CommercialWorkspaceTabInputs inputs_;
};

}  // namespace quillory
