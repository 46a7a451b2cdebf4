#pragma once

// The 3D model of a take-off in its script page: the page at the host's
// address, opened with the model's configuration once loaded, then following
// reload, mode, layer and selection changes without reopening.

#include "app/widgets/cad_viewer/viewer_page_view.h"
#include "app/widgets/twin_viewer/twin_viewer_bridge.h"
#include "engine/state/providers.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

inline constexpr const char* kTwinViewerEventHandler = "twinViewerEvent";
inline constexpr const char* kTwinViewerUnavailable = "The 3D model could not be shown on this device.";
inline constexpr const char* kTwinViewerLoadFailed = "The 3D model viewer could not load.";

// The 3D page's address from the run's "assets/twin" page server; kept for the run.
extern const engine::Provider<engine::Future<std::string>> twinViewerPageUrlProvider;

class TwinModelView : public ViewerPageView {
public:
    // pageUrl: from twinViewerPageUrlProvider.
    TwinModelView(engine::Ref ref, engine::Future<std::string> pageUrl, TwinModelInputs inputs);
    ~TwinModelView() override;

    // The host's new inputs.
    void update(TwinModelInputs inputs);

    const TwinViewerBridge& bridge() const { return *bridge_; }
    // The guid of the element the page last reported picked (none after a pick
    // of nothing) or was last told to select.
    const std::optional<std::string>& lastSelectedGuid() const { return bridge_->shownGuid(); }

private:
    void pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) override;
    void pageLoaded() override;
    void pageFailed() override;
    std::string authorization() const override;
    void pageMessage(const vondi::Json& message) override;

    std::unique_ptr<TwinViewerBridge> bridge_;
};

}  // namespace quillory
