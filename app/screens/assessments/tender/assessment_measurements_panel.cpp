#include "app/screens/assessments/tender/assessment_measurements_panel.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

AssessmentMeasurementsPanel::AssessmentMeasurementsPanel(engine::Ref ref, AssessmentMeasurementsPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("AssessmentMeasurementsPanel");
    fillNamedStandIn(*this, "AssessmentMeasurementsPanel", {{"assessment", inputs_.assessmentId}});
}

}  // namespace quillory
