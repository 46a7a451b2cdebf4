#include "app/screens/assessments/tender/takeoff_file_library.h"

#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/scroll_bin.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace quillory {

TakeoffFileLibrary::TakeoffFileLibrary(engine::Ref ref, TakeoffFileLibraryInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("TakeoffFileLibrary");
    set_vexpand(true);
    empty_ = plainTextLabel("takeoff_files_empty", "No files yet");
    // Shown by the file list alone, not by a show_all of a holder.
    empty_->set_no_show_all(true);
    pack_start(*empty_, false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_ = Gtk::manage(new engine::ui::VirtualList(this->ref(), [this](std::size_t index) { return row(index); },
                                                    {.estimatedRowHeight = 36}));
    engine::ui::addScrolling(*scroller, *list_);
    pack_start(*scroller, true, true);
}

TakeoffFileLibrary::~TakeoffFileLibrary() = default;

void TakeoffFileLibrary::onMount() {
    listen(tenderAssessmentControllerProvider(inputs_.assessmentId).select([](const TenderAssessmentState& state) {
        return state.files;
    }),
           [this](const std::vector<vondi::AssessmentFilePtr>& files) { showFiles(files); }, {.fireImmediately = true});
}

void TakeoffFileLibrary::showFiles(const std::vector<vondi::AssessmentFilePtr>& files) {
    files_.clear();
    std::vector<std::string> keys;
    for (const auto& file : files) {
        if (!file) continue;
        files_.push_back(file);
        keys.push_back(file->id);
    }
    empty_->set_visible(files_.empty());
    if (files_.empty()) empty_->show();
    list_->setRows(keys);
}

Gtk::Widget* TakeoffFileLibrary::row(std::size_t index) {
    const auto file = files_.at(index);
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("takeoff_file_" + file->id);
    button->set_relief(Gtk::RELIEF_NONE);
    auto* label = plainTextLabel("takeoff_file_name", file->name.value_or("Unnamed file"));
    label->set_xalign(0);
    button->add(*label);
    button->signal_clicked().connect([this, id = file->id] {
        for (const auto& f : files_) {
            if (f->id == id) openFile(f);
        }
    });
    button->show_all();
    return button;
}

void TakeoffFileLibrary::openFile(const vondi::AssessmentFilePtr& file) {
    if (!file) return;
    read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())
        ->openDocument({.source = TakeoffDocumentSource::file, .id = file->id}, {.preview = true});
}

}  // namespace quillory
