#include "vondi_common/widgets/files/existing_file_source_actions.h"

#include "engine/async/future.h"
#include "engine/ui/overlay_layer.h"

#include <memory>

namespace vondi {

namespace {

void sayExistingFilesNotAvailable(Gtk::Widget& view, const std::string& title, const std::string& name) {
    engine::unawaited(engine::ui::showDialog(
        view, engine::ui::DialogSpec<bool>{title, title + " is not available yet.",
                                           {{"OK", name + "-ok", true}}, name}));
}

}  // namespace

std::vector<FilesSourceAction> existingFileSourceActions(std::vector<std::string> attachedIds,
                                                         AttachExistingFiles attach) {
    (void)attachedIds;
    (void)attach;
    std::vector<FilesSourceAction> actions;
    actions.push_back({"From Assessments", 0, [](Gtk::Widget& view) {
                           sayExistingFilesNotAvailable(view, "From Assessments", "existing-files-assessments");
                       }});
    actions.push_back({"From Records", 0, [](Gtk::Widget& view) {
                           sayExistingFilesNotAvailable(view, "From Records", "existing-files-records");
                       }});
    return actions;
}

}  // namespace vondi
