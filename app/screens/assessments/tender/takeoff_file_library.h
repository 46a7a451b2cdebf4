#pragma once

// The workspace's Files tab: the assessment's site visits above its files.
// Choosing a file opens it as a preview tab of the workbench; choosing the
// same file again within 300 ms makes that tab a normal one. Each row's
// context menu offers "Open" and "Open to the right".

#include "engine/async/clock.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/files_entry_action.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ScrolledWindow;
}

namespace quillory {

class FileListPanel;
struct TakeoffDocumentTab;

struct TakeoffFileLibraryInputs {
    std::string assessmentId;
    std::function<void(const vondi::AssessmentFilePtr&)> onDownloadFile;
    bool readOnly = true;
};

class TakeoffFileLibrary : public engine::ui::View<Gtk::Box> {
public:
    // A second activation of the same document this soon after the last is a repeat.
    static constexpr engine::Duration kRepeatWithin = engine::milliseconds(300);

    TakeoffFileLibrary(engine::Ref ref, TakeoffFileLibraryInputs inputs);
    ~TakeoffFileLibrary() override;

    const TakeoffFileLibraryInputs& inputs() const { return inputs_; }

    // The document tab of a file or photo; none for anything else.
    static std::optional<TakeoffDocumentTab> documentFor(const vondi::FilesEntry::Item& record);
    // Opens the record as a preview tab, or as a normal one on a repeat.
    void open(const vondi::FilesEntry::Item& record);
    void openFile(const vondi::AssessmentFilePtr& file);
    // "Open" and "Open to the right"; none for a record that is no document.
    std::vector<vondi::FilesEntryAction> entryActions(const vondi::FilesEntry& entry);

    FileListPanel* fileList() const { return fileList_; }
    Gtk::ScrolledWindow* siteVisitBox() const { return siteVisitBox_; }
    // How often the view rebuilt from what it watches.
    int rebuilds() const { return rebuilds_; }

private:
    void onMount() override;
    void rebuild();
    void showSiteVisits();

    TakeoffFileLibraryInputs inputs_;
    vondi::AssessmentPtr assessment_;
    std::vector<vondi::AssessmentFilePtr> files_;
    std::optional<std::string> currentDocumentKey_;
    std::optional<std::string> currentFileId_;
    bool assessmentShown_ = false;
    std::optional<std::string> shownAssessmentName_;

    std::optional<std::string> lastOpenedKey_;
    std::optional<engine::Duration> lastOpenedAt_;

    Gtk::ScrolledWindow* siteVisitBox_ = nullptr;
    Gtk::Box* siteVisitHolder_ = nullptr;
    Gtk::Widget* siteVisitSection_ = nullptr;
    FileListPanel* fileList_ = nullptr;
    int rebuilds_ = 0;
};

}  // namespace quillory
