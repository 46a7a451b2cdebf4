#include "app/screens/files/assessment_files_content.h"

#include "vondi_common/models/assessment.h"

#include <gtkmm.h>

namespace quillory {

AssessmentFilesContent::AssessmentFilesContent(engine::Ref ref, vondi::AssessmentPtr assessment,
                                               FilesViewMode viewMode)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), assessment_(std::move(assessment)), viewMode_(viewMode) {
    set_name("assessment_files_content");
    set_border_width(16);
    auto* title = Gtk::manage(new Gtk::Label("Files"));
    title->set_name("assessment_files_title");
    title->set_halign(Gtk::ALIGN_START);
    pack_start(*title, false, false);
}

AssessmentFilesContent::~AssessmentFilesContent() = default;

}  // namespace quillory
