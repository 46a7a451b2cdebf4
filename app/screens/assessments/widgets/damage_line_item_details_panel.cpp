#include "app/screens/assessments/widgets/damage_line_item_details_panel.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

DamageLineItemDetailsPanel::DamageLineItemDetailsPanel(engine::Ref ref, DamageLineItemDetailsPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    fillNamedStandIn(*this, "DamageLineItemDetailsPanel",
                     {{"assessmentId", inputs_.assessmentId}, {"readOnly", inputs_.readOnly ? "true" : "false"}});
}

}  // namespace quillory
