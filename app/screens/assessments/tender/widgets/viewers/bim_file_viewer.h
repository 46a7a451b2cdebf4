#pragma once

// A building model shown from the backend's rendered previews: one image
// per view direction, fetched once and kept, zoomable and pannable; the
// anchor's model elements are highlighted by the server and named here.

#include "app/screens/files/file_viewer_item.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/platform_api/bim_previews_api.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class ToggleButton;
}

namespace engine::ui {
class DecodedImage;
}

namespace quillory {

class BimPicture;

struct BimFileViewerInputs {
    FileViewerItem item;
    std::function<void()> onDownload{};
    std::optional<vondi::SourceAnchor> sourceAnchor{};
    std::optional<vondi::BimPreviewView> bimView{};
};

// The user text of a preview failure.
std::string bimFailureMessage(const std::string& error);
// "IFC element <id>", "<n> IFC elements", or none without ids.
std::optional<std::string> bimElementsLabel(const std::vector<std::string>& globalIds);
// The lower-cased text after the last "." of the key (else the name); "ifc" without one.
std::string bimExtension(const FileViewerItem& item);

class BimFileViewer : public engine::ui::View<Gtk::Box> {
public:
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 6.0;
    static constexpr double kMargin = 80;

    BimFileViewer(engine::Ref ref, BimFileViewerInputs inputs);
    ~BimFileViewer() override;

    void setInputs(BimFileViewerInputs inputs);
    // What a segment does: the cached image at once, else a fetch.
    void choose(vondi::BimPreviewView view);
    void retry();
    void fit();

    vondi::BimPreviewView view() const { return view_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    bool imageShown() const { return shown_ != nullptr; }
    std::uint64_t requests() const { return counter_; }
    double scale() const;

private:
    void onMount() override;
    engine::Future<void> load(vondi::BimPreviewView view, bool retry);
    void rebuild();
    // The segments' selection and the fit button, for the picture now shown.
    void syncControls();
    Gtk::Widget* controls();
    Gtk::Widget* content();

    BimFileViewerInputs inputs_;
    vondi::BimPreviewView view_ = vondi::BimPreviewView::iso;
    std::map<int, std::shared_ptr<engine::ui::DecodedImage>> cache_;
    std::shared_ptr<engine::ui::DecodedImage> shown_;
    std::optional<std::string> error_;
    bool loading_ = false;
    std::uint64_t counter_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box* controlsSlot_ = nullptr;
    Gtk::Box* contentSlot_ = nullptr;
    BimPicture* picture_ = nullptr;
    std::vector<std::pair<int, Gtk::ToggleButton*>> segments_;
    Gtk::Widget* fitButton_ = nullptr;
    bool syncing_ = false;
};

}  // namespace quillory
