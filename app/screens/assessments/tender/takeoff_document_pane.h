#pragma once

// One open document of the takeoff workspace: the file viewer of its type
// (a drawing beside its page navigator), or a notice when the record is not
// in the assessment.

#include "app/models/takeoff_workbench.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

class DocumentViewer;
class FileViewer;
class PageNavigator;
struct FileViewerInputs;

struct TakeoffDocumentPaneInputs {
    std::string assessmentId;
    TakeoffDocumentTab tab;
    std::function<void(const vondi::AssessmentFilePtr&)> onDownloadFile;
    bool readOnly = true;
};

class TakeoffDocumentPane : public engine::ui::View<Gtk::Box> {
public:
    // From this width the page navigator shows beside a drawing, a fifth of the width.
    static constexpr int kNavigatorMinWidth = 520;

    TakeoffDocumentPane(engine::Ref ref, TakeoffDocumentPaneInputs inputs);
    ~TakeoffDocumentPane() override;

    // For tests: what the pane holds now.
    DocumentViewer* documentViewer() const { return viewer_; }
    FileViewer* fileViewer() const { return fileViewer_; }
    PageNavigator* pageNavigator() const { return navigator_; }
    int shownPage() const { return page_; }

private:
    enum class Kind { none, pdf, imageFile, image, other, missing };

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void refresh();
    void rebuild(Kind kind);
    // The page to show: the controller's when this is its document, else the remembered one.
    int wantedPage() const;
    void onPageChanged(int page);
    FileViewerInputs fileViewerInputs();
    void placeNavigator();

    TakeoffDocumentPaneInputs inputs_;
    Kind kind_ = Kind::none;
    vondi::AssessmentFilePtr file_;
    vondi::AssessmentImagePtr image_;
    DocumentViewer* viewer_ = nullptr;
    FileViewer* fileViewer_ = nullptr;
    PageNavigator* navigator_ = nullptr;
    Gtk::Box* navigatorSlot_ = nullptr;
    int page_ = 0;
    int width_ = 0;
    engine::Subscription resizeFrame_;
};

}  // namespace quillory
