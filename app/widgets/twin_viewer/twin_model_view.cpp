#include "app/widgets/twin_viewer/twin_model_view.h"

#include "app/widgets/cad_viewer/viewer_script.h"

#include <utility>

namespace quillory {

TwinModelView::TwinModelView(engine::Ref ref, std::string pageUrl, TwinModelInputs inputs)
    : ViewerPageView(std::move(ref), std::move(pageUrl), kTwinViewerEventHandler, "twin_model_view", "TwinModelView"),
      bridge_(std::make_unique<TwinViewerBridge>(std::move(inputs),
                                                 [this](engine::Future<void> call) { spawn(call); })) {}

TwinModelView::~TwinModelView() = default;

void TwinModelView::update(TwinModelInputs inputs) { bridge_->update(std::move(inputs)); }

void TwinModelView::pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) { bridge_->attach(std::move(page)); }

void TwinModelView::pageLoaded() { bridge_->pageLoaded(); }

void TwinModelView::pageMessage(const vondi::Json& message) { bridge_->pageMessage(message); }

}  // namespace quillory
