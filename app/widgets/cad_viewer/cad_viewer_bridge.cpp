#include "app/widgets/cad_viewer/cad_viewer_bridge.h"

#include "app/widgets/cad_viewer/viewer_script.h"

#include <utility>

namespace quillory {

namespace {

std::optional<std::string> anchorIdentity(const std::optional<vondi::SourceAnchor>& anchor) {
    if (!anchor) return std::nullopt;
    return anchor->identityKey;
}

bool isCadAnchor(const std::optional<vondi::SourceAnchor>& anchor) {
    using Kind = vondi::SourceAnchorKind;
    return anchor && anchor->kind && (*anchor->kind == Kind::cadQuery || *anchor->kind == Kind::cadEntitySet);
}

}  // namespace

CadViewerBridge::CadViewerBridge(CadDrawingInputs inputs, std::function<void(engine::Future<void>)> spawn)
    : inputs_(std::move(inputs)), spawn_(std::move(spawn)) {}

CadViewerBridge::~CadViewerBridge() = default;

void CadViewerBridge::attach(std::shared_ptr<ViewerScriptEvaluator> page) { page_ = std::move(page); }

void CadViewerBridge::pageLoaded() {
    loaded_ = true;
    spawn_(openDrawing());
}

std::string CadViewerBridge::drawingKey(const vondi::Json& drawing) {
    if (!drawing.is_object()) return drawing.dump();
    vondi::Json key = drawing;
    key.erase("initialSheet");
    return key.dump();
}

std::string CadViewerBridge::locatorScript(const std::optional<vondi::SourceAnchor>& anchor) {
    if (!isCadAnchor(anchor)) return "window.cadViewer.clearLocator?.()";
    vondi::Json locator = vondi::Json::object();
    if (anchor->cadSheetNumber) locator["sheet"] = *anchor->cadSheetNumber;
    if (anchor->cadSheetName) locator["sheetName"] = *anchor->cadSheetName;
    if (!anchor->cadEntityIds.empty()) locator["entityIds"] = vondi::Json(anchor->cadEntityIds);
    if (!anchor->cadLayers.empty()) locator["layers"] = vondi::Json(anchor->cadLayers);
    if (!anchor->normalizedBounds.empty()) locator["bounds"] = vondi::Json(anchor->normalizedBounds);
    if (anchor->normalizedQuery) locator["query"] = *anchor->normalizedQuery;
    return "(function () { const locator = " + locator.dump() +
           "; if (typeof window.cadViewer.focusLocator === 'function') { window.cadViewer.focusLocator(locator); }"
           " else if (locator.sheet != null) { window.cadViewer.setSheet(locator.sheet); } })()";
}

engine::Future<void> CadViewerBridge::evaluate(std::string script) {
    const vondi::Json* found = inputs_.drawing.is_object() ? inputs_.drawing.findMember("authorization") : nullptr;
    std::string authorization = found && found->is_string() ? found->get<std::string>() : std::string();
    const bool done = co_await driveViewer(loaded_ ? page_ : nullptr, std::move(script), "CadDrawingView", std::move(authorization));
    // A copy: the handler may give the view new inputs, and so new handlers.
    if (auto onError = inputs_.onError; !done && onError) onError(kCadDrawingOpenFailed);
}

engine::Future<void> CadViewerBridge::openDrawing() {
    drawingKey_ = drawingKey(inputs_.drawing);
    knownSheet_.reset();
    co_await evaluate("window.cadViewer.open(" + inputs_.drawing.dump() + ")");
    co_await focusSourceAnchor();
}

engine::Future<void> CadViewerBridge::focusSourceAnchor() { co_await evaluate(locatorScript(inputs_.sourceAnchor)); }

void CadViewerBridge::update(CadDrawingInputs next) {
    const std::optional<std::string> previousAnchor = anchorIdentity(inputs_.sourceAnchor);
    inputs_ = std::move(next);
    if (drawingKey(inputs_.drawing) != drawingKey_) {
        spawn_(openDrawing());
        return;
    }
    if (anchorIdentity(inputs_.sourceAnchor) != previousAnchor) spawn_(focusSourceAnchor());
    if (inputs_.sheet != knownSheet_) {
        spawn_(evaluate("window.cadViewer.setSheet(" + std::to_string(inputs_.sheet) + ")"));
    }
}

void CadViewerBridge::pageShowsSheet(int64_t sheet) {
    if (knownSheet_ == sheet) return;
    knownSheet_ = sheet;
    if (auto onSheetChanged = inputs_.onSheetChanged) onSheetChanged(sheet);
}

}  // namespace quillory
