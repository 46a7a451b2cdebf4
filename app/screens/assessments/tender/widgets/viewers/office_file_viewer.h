#pragma once

// An office file (xlsx, xls, docx, doc) in the backend's hosted viewers or
// the built-in one, with a switch between them. A hosted page runs in a web
// view that can neither leave its viewer's origin nor open windows.

#include "app/screens/files/file_viewer_item.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web_view {
struct WebViewEvent;
class WebViewPlatform;
}  // namespace web_view

namespace vondi {
class OfficeDocumentView;
}

namespace quillory {

struct OfficeFileViewerInputs {
    FileViewerItem item;
    vondi::SupportedFileType fileType = vondi::SupportedFileType::docx;
    OfficeViewerResolver resolveViewers;
    // A managed built-in viewer.
    std::function<Gtk::Widget*()> fallbackBuilder;
};

// The name the hosted viewers are asked under: the trimmed name, else the id, with the type's extension.
std::string officeViewerRequestName(const FileViewerItem& item, vondi::SupportedFileType type);

class OfficeFileViewer : public engine::ui::View<Gtk::Box> {
public:
    OfficeFileViewer(engine::Ref ref, OfficeFileViewerInputs inputs);
    ~OfficeFileViewer() override;

    // The office view is keyed by the item's id: only another id makes a new one.
    void setInputs(OfficeFileViewerInputs inputs);

    vondi::OfficeDocumentView* documentView() const { return view_; }

private:
    void build();

    OfficeFileViewerInputs inputs_;
    vondi::OfficeDocumentView* view_ = nullptr;
};

// One hosted viewer page in a web view: scripts and network on, kept on the
// viewer's origin, no new windows. onFailed runs when the page cannot load.
class HostedOfficePage : public engine::ui::View<Gtk::Box> {
public:
    HostedOfficePage(engine::Ref ref, std::string url, std::function<void()> onFailed);
    ~HostedOfficePage() override;

    const std::string& url() const { return url_; }
    std::optional<int64_t> webViewId() const { return viewId_; }

private:
    void onMount() override;
    engine::Future<void> start();
    void onEvent(const web_view::WebViewEvent& event);

    std::string url_;
    std::function<void()> onFailed_;
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    std::optional<int64_t> viewId_;
    engine::Future<int64_t> creating_;
    engine::Subscription events_;
    bool failed_ = false;
};

}  // namespace quillory
