#include "app/screens/assessments/widgets/assessment_todos_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

AssessmentTodosTab::AssessmentTodosTab(engine::Ref ref, AssessmentTodosTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    fillNamedStandIn(*this, "AssessmentTodosTab",
                     {{"assessmentId", inputs_.assessmentId}, {"readOnly", inputs_.readOnly ? "true" : "false"}});
}

}  // namespace quillory
