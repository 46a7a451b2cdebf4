#pragma once

// A CAD drawing (dwg or dxf): the backend's description of it turned into
// the drawing page's configuration, shown in the interactive drawing view,
// whose web view reaches only its own origin and the REST base's and holds
// a token renewed before it expires.

#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_config.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class CadDrawingView;
class ViewerCredential;
struct CadDrawing;

struct CadDrawingViewerInputs {
    std::shared_ptr<const vondi::AssessmentFile> file;
    int currentPage = 0;
    std::function<void(int)> onPageChanged{};
    std::function<void(const std::vector<std::string>&)> onSheetNamesChanged{};
    std::function<void()> onDownload{};
    std::optional<vondi::SourceAnchor> sourceAnchor{};
};

// The theme's surface, on-surface, highest container, outline variant,
// primary, on-surface variant, error and tertiary colours.
CadPalette cadPalette(const vondi::AppThemeData& theme);
// The lower-cased text after the last "." of the key (else the name); "dwg" without one.
std::string cadExtension(const vondi::AssessmentFile& file);

class CadDrawingViewer : public engine::ui::View<Gtk::Box> {
public:
    CadDrawingViewer(engine::Ref ref, CadDrawingViewerInputs inputs);
    ~CadDrawingViewer() override;

    void setInputs(CadDrawingViewerInputs inputs);

    const std::optional<std::string>& error() const { return error_; }
    bool drawingLoaded() const { return drawing_ != nullptr; }
    CadDrawingView* drawingView() const { return view_; }
    // The configuration the drawing view holds now.
    vondi::Json config() const;

private:
    void onMount() override;
    engine::Future<void> load(std::uint64_t generation);
    engine::Future<void> attachCredential(std::uint64_t generation);
    void showContent();
    void handOver(const std::string& authorization);
    void fail(const std::string& message);

    CadDrawingViewerInputs inputs_;
    std::shared_ptr<const CadDrawing> drawing_;
    std::string authorization_;
    std::optional<std::string> error_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<ViewerCredential> credential_;
    CadDrawingView* view_ = nullptr;
    Gtk::Box* area_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
