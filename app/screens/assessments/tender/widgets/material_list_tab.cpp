#include "app/screens/assessments/tender/widgets/material_list_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

MaterialListTab::MaterialListTab(engine::Ref ref, MaterialListTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    fillNamedStandIn(*this, "MaterialListTab", {{"assessmentId", inputs_.assessmentId}});
}

}  // namespace quillory
