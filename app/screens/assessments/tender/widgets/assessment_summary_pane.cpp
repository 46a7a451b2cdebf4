#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

AssessmentSummaryPane::AssessmentSummaryPane(engine::Ref ref, AssessmentSummaryPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    auto present = [](bool has) { return has ? std::string("yes") : std::string("no"); };
    fillNamedStandIn(*this, "AssessmentSummaryPane",
                     {{"assessmentId", inputs_.assessmentId},
                      {"summary", inputs_.summary.value_or("")},
                      {"htmlRenderPayload", present(inputs_.htmlRenderPayload.has_value())},
                      {"document", present(inputs_.document.has_value())},
                      {"data", present(inputs_.data.has_value())},
                      {"contentFormat", inputs_.contentFormat.value_or("")}});
}

}  // namespace quillory
