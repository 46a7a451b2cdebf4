#include "app/widgets/cad_viewer/cad_drawing_view.h"

#include "app/widgets/cad_viewer/cad_viewer_messages.h"
#include "app/widgets/cad_viewer/cad_viewer_platform.h"
#include "app/widgets/cad_viewer/viewer_script.h"

#include <utility>

namespace quillory {

CadDrawingView::CadDrawingView(engine::Ref ref, CadDrawingInputs inputs)
    : CadDrawingView(std::move(ref), resolveCadPageUrl(), std::move(inputs)) {}

CadDrawingView::CadDrawingView(engine::Ref ref, engine::Future<std::string> pageUrl, CadDrawingInputs inputs)
    : ViewerPageView(std::move(ref), std::move(pageUrl), kCadViewerEventHandler,
                     {.widgetName = "cad_drawing_view", .logName = "CadDrawingView", .unavailable = kCadViewerUnavailable}),
      bridge_(std::make_unique<CadViewerBridge>(std::move(inputs),
                                                [this](engine::Future<void> call) { spawn(call); })) {}

CadDrawingView::~CadDrawingView() = default;

void CadDrawingView::update(CadDrawingInputs inputs) {
    keepAuthorizationOutOfLogs();
    bridge_->update(std::move(inputs));
}

void CadDrawingView::pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) { bridge_->attach(std::move(page)); }

void CadDrawingView::pageLoaded() { bridge_->pageLoaded(); }

void CadDrawingView::pageFailed() {
    if (auto onError = bridge_->inputs().onError) onError(kCadViewerLoadFailed);
}

std::string CadDrawingView::authorization() const {
    const vondi::Json& drawing = bridge_->inputs().drawing;
    const vondi::Json* found = drawing.is_object() ? drawing.findMember("authorization") : nullptr;
    return found && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<int64_t> CadDrawingView::reportedSheet(const vondi::Json& message) { return cadReportedSheet(message); }

void CadDrawingView::pageMessage(const vondi::Json& message) {
    if (auto sheet = reportedSheet(message)) bridge_->pageShowsSheet(*sheet);
}

}  // namespace quillory
