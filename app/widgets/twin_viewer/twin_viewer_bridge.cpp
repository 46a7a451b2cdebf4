#include "app/widgets/twin_viewer/twin_viewer_bridge.h"

#include "app/widgets/cad_viewer/viewer_script.h"
#include "app/widgets/twin_viewer/twin_viewer_messages.h"

#include <utility>

namespace quillory {

namespace {

vondi::Json identity(const TwinModelInputs& inputs) {
    vondi::Json json = vondi::Json::object();
    json["modelUrl"] = inputs.modelUrl;
    json["manifestUrl"] = inputs.manifestUrl;
    json["authorization"] = inputs.authorization;
    json["theme"] = inputs.theme;
    json["canEditGeometry"] = static_cast<bool>(inputs.onGeometryEdit);
    json["canEditOnDrawing"] = static_cast<bool>(inputs.onEditOnDrawing);
    return json;
}

std::string jsonText(std::string_view text) { return vondi::Json(text).dump(); }

}  // namespace

std::string_view twinViewModeWire(TwinViewMode mode) { return mode == TwinViewMode::plan ? "2d" : "3d"; }

TwinViewerBridge::TwinViewerBridge(TwinModelInputs inputs, std::function<void(engine::Future<void>)> spawn)
    : inputs_(std::move(inputs)), spawn_(std::move(spawn)) {}

TwinViewerBridge::~TwinViewerBridge() = default;

void TwinViewerBridge::attach(std::shared_ptr<ViewerScriptEvaluator> page) { page_ = std::move(page); }

void TwinViewerBridge::pageLoaded() {
    loaded_ = true;
    spawn_(openModel());
}

vondi::Json TwinViewerBridge::config(const TwinModelInputs& inputs) {
    vondi::Json json = identity(inputs);
    if (inputs.layer) json["layer"] = *inputs.layer;
    json["mode"] = std::string(twinViewModeWire(inputs.mode));
    if (inputs.selectedGuid) {
        json["selectedGuid"] = *inputs.selectedGuid;
    } else if (inputs.selectedLineItemId) {
        json["selectedLineItemId"] = *inputs.selectedLineItemId;
    }
    return json;
}

std::string TwinViewerBridge::configKey(const TwinModelInputs& inputs) { return identity(inputs).dump(); }

engine::Future<void> TwinViewerBridge::evaluate(std::string script) {
    const bool done = co_await driveViewer(loaded_ ? page_ : nullptr, std::move(script), "TwinModelView", inputs_.authorization);
    // A copy: the handler may give the view new inputs, and so new handlers.
    if (auto onError = inputs_.onError; !done && onError) onError(kTwinModelShowFailed, false);
}

engine::Future<void> TwinViewerBridge::openModel() {
    configKey_ = configKey(inputs_);
    shownGuid_ = inputs_.selectedGuid;
    co_await evaluate("window.twinViewer.open(" + config(inputs_).dump() + ")");
}

void TwinViewerBridge::update(TwinModelInputs next) {
    TwinModelInputs previous = std::exchange(inputs_, std::move(next));
    if (configKey(inputs_) != configKey_) {
        spawn_(openModel());
        return;
    }
    if (inputs_.reloadToken != previous.reloadToken) spawn_(evaluate("window.twinViewer.reload()"));
    if (inputs_.mode != previous.mode) {
        spawn_(evaluate("window.twinViewer.setMode(" + jsonText(twinViewModeWire(inputs_.mode)) + ")"));
    }
    if (inputs_.selectedGuid) {
        if (inputs_.selectedGuid != shownGuid_) {
            shownGuid_ = inputs_.selectedGuid;
            spawn_(evaluate("window.twinViewer.selectByGuid(" + jsonText(*inputs_.selectedGuid) + ")"));
        }
        return;
    }
    if (!shownGuid_ && inputs_.selectedLineItemId == previous.selectedLineItemId) return;
    shownGuid_.reset();
    spawn_(evaluate(inputs_.selectedLineItemId
                        ? "window.twinViewer.selectByLineItem(" + jsonText(*inputs_.selectedLineItemId) + ")"
                        : std::string("window.twinViewer.clearSelection()")));
}

void TwinViewerBridge::pageMessage(const vondi::Json& message) { handleTwinViewerMessage(message, inputs_, shownGuid_); }

}  // namespace quillory
