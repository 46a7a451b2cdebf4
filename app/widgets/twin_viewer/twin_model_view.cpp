#include "app/widgets/twin_viewer/twin_model_view.h"

#include "app/widgets/cad_viewer/viewer_script.h"
#include "app/widgets/viewer_host/viewer_page_host.h"

#include <utility>

namespace quillory {

const engine::Provider<engine::Future<std::string>> twinViewerPageUrlProvider =
    engine::provider("twinViewerPageUrlProvider", [](engine::Ref&) { return resolveViewerPageUrl(kTwinViewerAssets); });

TwinModelView::TwinModelView(engine::Ref ref, engine::Future<std::string> pageUrl, TwinModelInputs inputs)
    : ViewerPageView(std::move(ref), std::move(pageUrl), kTwinViewerEventHandler,
                     {.widgetName = "twin_model_view", .logName = "TwinModelView", .unavailable = kTwinViewerUnavailable}),
      bridge_(std::make_unique<TwinViewerBridge>(std::move(inputs),
                                                 [this](engine::Future<void> call) { spawn(call); })) {}

TwinModelView::~TwinModelView() = default;

void TwinModelView::update(TwinModelInputs inputs) {
    keepAuthorizationOutOfLogs();
    bridge_->update(std::move(inputs));
}

void TwinModelView::pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) { bridge_->attach(std::move(page)); }

void TwinModelView::pageLoaded() { bridge_->pageLoaded(); }

void TwinModelView::pageFailed() {
    if (auto onError = bridge_->inputs().onError) onError(kTwinViewerLoadFailed, false);
}

std::string TwinModelView::authorization() const { return bridge_->inputs().authorization; }

void TwinModelView::pageMessage(const vondi::Json& message) { bridge_->pageMessage(message); }

}  // namespace quillory
