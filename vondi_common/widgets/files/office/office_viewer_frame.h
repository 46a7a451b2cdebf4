#pragma once

// One hosted viewer page in the embedded web view, behind the frame pointer
// gate, with a spinner over it while it loads. Where the page may go is
// officeViewerKeepsNavigation's (office_viewers.h); everything else opens on
// the desktop. A page that cannot show the document reports once.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/html_frame_pointer_surface.h"

#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Box;
class Spinner;
}

namespace web_view {
class WebViewPlatform;
struct WebViewEvent;
}

namespace vondi {

struct OfficeViewerFrameInputs {
    std::string url;
    std::function<void()> onFailed;
};

class OfficeViewerFrame : public engine::ui::View<Gtk::Overlay> {
public:
    OfficeViewerFrame(engine::Ref ref, OfficeViewerFrameInputs inputs);
    ~OfficeViewerFrame() override;

    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    std::optional<int64_t> viewId() const { return viewId_; }
    const ViewerFrameGate& gate() const { return gate_; }

private:
    void onMount() override;
    engine::Future<void> start();
    void onEvent(const web_view::WebViewEvent& event);
    void fail(const std::string& reason);
    void setLoading(bool loading);
    void release();

    OfficeViewerFrameInputs inputs_;
    ViewerFrameGate gate_;
    bool loading_ = true;
    bool failed_ = false;
    bool released_ = false;
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    engine::Subscription events_;
    std::optional<int64_t> viewId_;
    engine::Future<int64_t> creating_;
    Gtk::Box* slot_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
};

}  // namespace vondi
