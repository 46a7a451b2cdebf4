#pragma once

// What the 3D model view sends to its page (window.twinViewer), and when: the
// model is reopened only when its addresses, authorization, theme or edit
// rights change; reload, mode and selection are changed in the open page.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class ViewerScriptEvaluator;
class TwinElementSelection;
struct TwinEditRequest;
struct TwinGeometryEdit;
struct TwinModelSummary;

inline constexpr const char* kTwinModelShowFailed = "The model could not be shown.";

enum class TwinViewMode { model, plan };

// "3d" or "2d".
std::string_view twinViewModeWire(TwinViewMode mode);

struct TwinModelInputs {
    std::string modelUrl;
    std::string manifestUrl;
    // The header value the page sends with its own requests ("Bearer " and the token).
    std::string authorization;
    // Colour name to "#rrggbb", in the pane's order.
    vondi::Json theme = vondi::Json::object();
    std::optional<std::string> layer;
    TwinViewMode mode = TwinViewMode::model;
    std::optional<std::string> selectedGuid;
    std::optional<std::string> selectedLineItemId;
    // Changes whenever measurements or storey planes change.
    int64_t reloadToken = 0;
    std::function<void(const std::string& message, bool nothingBuilt)> onError;
    // What the page reports (twin_viewer_messages.h); each may be left unset.
    // The page offers outline edits and edit-on-drawing only when their
    // handlers are set, so no edit of the user's is dropped unheard.
    std::function<void(const std::optional<TwinElementSelection>&)> onSelection;
    std::function<void(const TwinModelSummary&)> onReady;
    std::function<void(const TwinGeometryEdit&)> onGeometryEdit;
    std::function<void(const TwinEditRequest&)> onEditOnDrawing;
    std::function<void(const std::string& layer)> onLayerChanged;
};

class TwinViewerBridge {
public:
    // Every call goes through spawn (the view's task scope), so none is sent once the view is gone.
    TwinViewerBridge(TwinModelInputs inputs, std::function<void(engine::Future<void>)> spawn);
    ~TwinViewerBridge();

    // The page controller, once the web view exists. Calls before the page has
    // loaded are dropped: the page has no viewer yet, and the open on load
    // carries the inputs as they are then.
    void attach(std::shared_ptr<ViewerScriptEvaluator> page);
    // The page has finished loading: open the model as the inputs are now.
    void pageLoaded();
    void update(TwinModelInputs next);
    // A message the page posted (twin_viewer_messages.h). The element the user
    // picked there is the one the page shows, so the host's echo of it is not sent back.
    void pageMessage(const vondi::Json& message);

    const TwinModelInputs& inputs() const { return inputs_; }
    // The GUID the page was last told to select, or last reported picked.
    const std::optional<std::string>& shownGuid() const { return shownGuid_; }

    // What "window.twinViewer.open" is given.
    static vondi::Json config(const TwinModelInputs& inputs);
    // The model's identity: what reopens it when it changes.
    static std::string configKey(const TwinModelInputs& inputs);

private:
    engine::Future<void> openModel();
    engine::Future<void> evaluate(std::string script);

    TwinModelInputs inputs_;
    std::function<void(engine::Future<void>)> spawn_;
    std::shared_ptr<ViewerScriptEvaluator> page_;
    bool loaded_ = false;
    std::optional<std::string> configKey_;
    std::optional<std::string> shownGuid_;
};

}  // namespace quillory
