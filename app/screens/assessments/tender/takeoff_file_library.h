#pragma once

// The workspace's Files tab in its least form: the assessment's files, one
// button a row on a virtual list; a press opens the file as a preview tab.

#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::ui {
class VirtualList;
}

namespace quillory {

struct TakeoffFileLibraryInputs {
    std::string assessmentId;
    std::function<void(const vondi::AssessmentFilePtr&)> onDownloadFile;
    bool readOnly = true;
};

class TakeoffFileLibrary : public engine::ui::View<Gtk::Box> {
public:
    TakeoffFileLibrary(engine::Ref ref, TakeoffFileLibraryInputs inputs);
    ~TakeoffFileLibrary() override;

    const TakeoffFileLibraryInputs& inputs() const { return inputs_; }
    void openFile(const vondi::AssessmentFilePtr& file);

private:
    void onMount() override;
    void showFiles(const std::vector<vondi::AssessmentFilePtr>& files);
    Gtk::Widget* row(std::size_t index);

    TakeoffFileLibraryInputs inputs_;
    std::vector<vondi::AssessmentFilePtr> files_;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Widget* empty_ = nullptr;
};

}  // namespace quillory
