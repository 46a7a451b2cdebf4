#include "app/screens/assessments/tender/commercial_workspace_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"

namespace quillory {

CommercialWorkspaceTab::CommercialWorkspaceTab(engine::Ref ref, CommercialWorkspaceTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("CommercialWorkspaceTab");
    fill();
}

void CommercialWorkspaceTab::setInputs(CommercialWorkspaceTabInputs inputs) {
    if (inputs.assessment == inputs_.assessment && inputs.canEdit == inputs_.canEdit) return;
    inputs_ = std::move(inputs);
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    fill();
    show_all();
}

void CommercialWorkspaceTab::fill() {
    fillNamedStandIn(*this, "CommercialWorkspaceTab",
                     {{"assessment", inputs_.assessment ? inputs_.assessment->id : "none"},
                      {"canEdit", inputs_.canEdit ? "true" : "false"}});
}

}  // namespace quillory
