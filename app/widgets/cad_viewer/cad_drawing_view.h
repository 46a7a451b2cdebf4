#pragma once

// A CAD drawing in its script page: the page at the host's address, opened
// with the drawing once loaded, then following the requested sheet and the
// source anchor; the sheet the user turns to in the page comes back to the host.

#include "app/widgets/cad_viewer/cad_viewer_bridge.h"
#include "app/widgets/cad_viewer/viewer_page_view.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

inline constexpr const char* kCadViewerEventHandler = "cadViewerEvent";
inline constexpr const char* kCadViewerUnavailable = "The interactive viewer could not start on this device.";
inline constexpr const char* kCadViewerLoadFailed = "The interactive viewer could not load.";

class CadDrawingView : public ViewerPageView {
public:
    // The page of the run's CAD page server (resolveCadPageUrl).
    CadDrawingView(engine::Ref ref, CadDrawingInputs inputs);
    // The page at the address pageUrl gives.
    CadDrawingView(engine::Ref ref, engine::Future<std::string> pageUrl, CadDrawingInputs inputs);
    ~CadDrawingView() override;

    // The host's new inputs.
    void update(CadDrawingInputs inputs);

    const CadViewerBridge& bridge() const { return *bridge_; }

    // The sheet a "cad-viewer-sheet" message reports: "page" truncated toward
    // zero; none for any other message, or a "page" that is no number in range.
    static std::optional<int64_t> reportedSheet(const vondi::Json& message);

private:
    void pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) override;
    void pageLoaded() override;
    void pageFailed() override;
    std::string authorization() const override;
    void pageMessage(const vondi::Json& message) override;

    std::unique_ptr<CadViewerBridge> bridge_;
};

}  // namespace quillory
