#include "app/screens/quotes/tabs/customer_quotes_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"
#include "vondi_common/models/assessment.h"

namespace quillory {

CustomerQuotesTab::CustomerQuotesTab(engine::Ref ref, vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), assessment_(std::move(assessment)) {
    fillNamedStandIn(*this, "CustomerQuotesTab", {{"assessmentId", assessment_ ? assessment_->id : std::string()}});
}

}  // namespace quillory
