#pragma once

// One open document of the takeoff workspace: the file viewer of its type,
// from 520 px with a resizable page list on its left (the split shared by
// every document pane and remembered across runs), or a notice when the
// record is not in the assessment. It follows the controller's page while the
// document is the controller's current one, and its tab's remembered page always.

#include "app/models/takeoff_workbench.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
class SplitViewController;
}

namespace quillory {

class DocumentViewer;
class FileViewer;
class PageNavigator;
class SplitLayoutMemory;
struct FileViewerInputs;
struct PageNavigatorInputs;

struct TakeoffDocumentPaneInputs {
    std::string assessmentId;
    TakeoffDocumentTab tab;
    std::function<void(const vondi::AssessmentFilePtr&)> onDownloadFile;
    bool readOnly = true;
};

class TakeoffDocumentPane : public engine::ui::View<Gtk::Box> {
public:
    // From this width the page list shows beside the viewer.
    static constexpr int kNavigatorMinWidth = 520;
    // Every document pane's divider, under "split_layout." + this.
    static constexpr const char* kSplitId = "tender_estimation_tab";

    TakeoffDocumentPane(engine::Ref ref, TakeoffDocumentPaneInputs inputs);
    ~TakeoffDocumentPane() override;

    // For tests: what the pane holds now.
    DocumentViewer* documentViewer() const;
    FileViewer* fileViewer() const { return fileViewer_; }
    PageNavigator* pageNavigator() const { return navigator_; }
    bool navigatorShown() const;
    int shownPage() const { return page_; }
    // The page count the page list is given.
    int listedPages() const;
    const std::shared_ptr<engine::ui::SplitViewController>& splitController() const { return splitController_; }

private:
    enum class Kind { none, file, image, missing };

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void refresh();
    bool isCurrent() const;
    // The page to show: the controller's when this is its document, else the remembered one.
    int wantedPage() const;
    void onPageChanged(int page);
    FileViewerInputs viewerInputs();
    PageNavigatorInputs navigatorInputs();
    void showMissing();
    void place();
    engine::Future<void> restoreSplitLayout();

    TakeoffDocumentPaneInputs inputs_;
    Kind kind_ = Kind::none;
    vondi::AssessmentFilePtr file_;
    vondi::AssessmentImagePtr image_;
    FileViewer* fileViewer_ = nullptr;
    PageNavigator* navigator_ = nullptr;
    Gtk::Widget* split_ = nullptr;
    Gtk::Widget* notice_ = nullptr;
    Gtk::Box* navigatorSlot_ = nullptr;
    Gtk::Box* viewerSlot_ = nullptr;
    std::shared_ptr<engine::ui::SplitViewController> splitController_;
    std::unique_ptr<SplitLayoutMemory> splitMemory_;
    std::optional<std::vector<std::string>> sheetNames_;
    std::optional<int> totalPages_;
    // What the viewer was last given, so an unrelated controller change hands it nothing.
    struct Shown;
    std::unique_ptr<Shown> shown_;
    int page_ = 0;
    int width_ = 0;
    // Whether the viewer was last told that the rail lists the sheets.
    bool railShown_ = false;
    engine::Subscription resizeFrame_;
};

}  // namespace quillory
