#include "app/screens/assessments/tender/widgets/labour_summary_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

LabourSummaryTab::LabourSummaryTab(engine::Ref ref, LabourSummaryTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    fillNamedStandIn(*this, "LabourSummaryTab", {{"assessmentId", inputs_.assessmentId}});
}

}  // namespace quillory
