#include "app/widgets/cad_viewer/cad_drawing_view.h"

#include "app/widgets/cad_viewer/cad_viewer_platform.h"
#include "app/widgets/cad_viewer/viewer_script.h"

#include <cmath>
#include <limits>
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

void CadDrawingView::update(CadDrawingInputs inputs) { bridge_->update(std::move(inputs)); }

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

std::optional<int64_t> CadDrawingView::reportedSheet(const vondi::Json& message) {
    const vondi::Json* type = message.is_object() ? message.findMember("type") : nullptr;
    if (type == nullptr || !(*type == "cad-viewer-sheet")) return std::nullopt;
    const vondi::Json* page = message.findMember("page");
    if (page == nullptr || !page->is_number() || page->bigIntegerDigits() != nullptr) return std::nullopt;
    if (page->is_number_unsigned()) {
        const auto value = page->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    if (page->is_number_integer()) return page->get<int64_t>();
    const double value = std::trunc(page->get<double>());
    // 2^63 is the first double past the range; NaN fails both tests.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(value);
}

void CadDrawingView::pageMessage(const vondi::Json& message) {
    if (auto sheet = reportedSheet(message)) bridge_->pageShowsSheet(*sheet);
}

}  // namespace quillory
