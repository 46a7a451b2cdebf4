#pragma once

// What the CAD drawing view sends to its page (window.cadViewer), and when:
// the drawing is reopened only when it changed other than in its first
// sheet; a new anchor refocuses; a requested sheet the page has not
// confirmed is sent again on every change.

#include "engine/async/future.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

class ViewerScriptEvaluator;

inline constexpr const char* kCadDrawingOpenFailed = "The drawing could not be opened.";

struct CadDrawingInputs {
    // "name", "dxfUrl", "dxfBytes", "authorization", "initialSheet", "sheets", "layers" and "theme".
    vondi::Json drawing = vondi::Json::object();
    // From 1.
    int64_t sheet = 1;
    std::function<void(int64_t sheet)> onSheetChanged;
    std::function<void(const std::string& message)> onError;
    std::optional<vondi::SourceAnchor> sourceAnchor;
};

class CadViewerBridge {
public:
    // Every call goes through spawn (the view's task scope), so none is sent once the view is gone.
    CadViewerBridge(CadDrawingInputs inputs, std::function<void(engine::Future<void>)> spawn);
    ~CadViewerBridge();

    // The page controller, once the web view exists. Calls before the page has
    // loaded are dropped: the page has no viewer yet, and the open on load
    // carries the inputs as they are then.
    void attach(std::shared_ptr<ViewerScriptEvaluator> page);
    // The page has finished loading: open the drawing as the inputs are now.
    void pageLoaded();
    void update(CadDrawingInputs next);
    // The page says it shows sheet; the sheet-changed handler hears of a new one.
    void pageShowsSheet(int64_t sheet);

    const CadDrawingInputs& inputs() const { return inputs_; }
    std::optional<int64_t> knownSheet() const { return knownSheet_; }

    // The drawing's identity: its JSON text without "initialSheet".
    static std::string drawingKey(const vondi::Json& drawing);
    // The script that points the page at anchor (a CAD anchor), or clears its locator.
    static std::string locatorScript(const std::optional<vondi::SourceAnchor>& anchor);

private:
    engine::Future<void> openDrawing();
    engine::Future<void> focusSourceAnchor();
    engine::Future<void> evaluate(std::string script);

    CadDrawingInputs inputs_;
    std::function<void(engine::Future<void>)> spawn_;
    std::shared_ptr<ViewerScriptEvaluator> page_;
    bool loaded_ = false;
    std::optional<int64_t> knownSheet_;
    std::optional<std::string> drawingKey_;
};

}  // namespace quillory
