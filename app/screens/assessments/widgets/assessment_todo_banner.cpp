#include "app/screens/assessments/widgets/assessment_todo_banner.h"

namespace quillory {

AssessmentTodoBanner::AssessmentTodoBanner(engine::Ref ref, AssessmentTodoBannerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("AssessmentTodoBanner");
    set_no_show_all(true);
}

}  // namespace quillory
