#pragma once

// The 3D model of a take-off in its script page: the page at the host's
// address, opened with the model's configuration once loaded, then following
// reload, mode, layer and selection changes without reopening.

#include "app/widgets/cad_viewer/viewer_page_view.h"
#include "app/widgets/twin_viewer/twin_viewer_bridge.h"

#include <memory>
#include <string>

namespace quillory {

inline constexpr const char* kTwinViewerEventHandler = "twinViewerEvent";

class TwinModelView : public ViewerPageView {
public:
    TwinModelView(engine::Ref ref, std::string pageUrl, TwinModelInputs inputs);
    ~TwinModelView() override;

    // The host's new inputs.
    void update(TwinModelInputs inputs);

    const TwinViewerBridge& bridge() const { return *bridge_; }

private:
    void pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) override;
    void pageLoaded() override;
    // The page's selections and reports are read by the pane that hosts the view.
    void pageMessage(const vondi::Json&) override {}

    std::unique_ptr<TwinViewerBridge> bridge_;
};

}  // namespace quillory
