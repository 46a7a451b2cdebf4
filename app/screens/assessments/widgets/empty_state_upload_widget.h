#pragma once

// What the damage page shows while its assessment has no photos, line items
// or site visits: a drop zone that also opens the file picker, attaching
// photos of other assessments, and the uploads under way.
//
// Named "empty_state_upload": "empty_state_title", "empty_state_text",
// "empty_state_hint", the zone "empty_state_drop_zone" (its title
// "empty_state_drop_title"), "empty_state_attach_images",
// "empty_state_attach_site_visit", the list "empty_state_pending" (its title
// "empty_state_pending_title", tiles "empty_state_pending_tile" with the
// preview "empty_state_pending_preview", phases "empty_state_pending_<phase>").

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class FlowBox;
class Label;
}

namespace drop_target {
class DropZone;
}

namespace quillory {

struct PendingImageUpload;

// The local files among dropped entries: absolute paths and local "file:" URIs
// (as paths); anything else is left out.
std::vector<std::string> localDroppedPaths(const std::vector<std::string>& dropped);

class EmptyStateUploadWidget : public engine::ui::View<Gtk::Box> {
public:
    EmptyStateUploadWidget(engine::Ref ref, vondi::AssessmentPtr assessment);
    ~EmptyStateUploadWidget() override;

    // A new record for the same place: the texts and buttons follow it while
    // the drop zone (and a drag over it) stays.
    void setAssessment(vondi::AssessmentPtr assessment);
    const vondi::AssessmentPtr& assessment() const { return assessment_; }

    bool dragging() const { return dragging_; }
    // What the drop-target client calls; public for the page's own tests.
    void setDragging(bool dragging);
    void filesDropped(const std::vector<std::string>& paths);
    void pickFiles();
    engine::Future<void> attachImages();
    engine::Future<void> attachSiteVisits();

private:
    struct Tile;
    void onMount() override;
    engine::Future<void> attachImagesOnce();
    void followAssessment();
    void updateTexts();
    Gtk::Widget* buildDropZone();
    void styleDropZone();
    void showPendingUploads(const std::vector<PendingImageUpload>& uploads);
    Tile makeTile(const PendingImageUpload& upload);
    void setTilePhase(Tile& tile, const PendingImageUpload& upload);

    vondi::AssessmentPtr assessment_;
    std::string followed_;
    engine::ListenerHandle detailListener_;
    bool dragging_ = false;
    // Set before the first wait: a second press opens no second dialog.
    bool attachingVisits_ = false;
    bool attachingImages_ = false;
    Gtk::Label* text_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Widget* attachImages_ = nullptr;
    Gtk::Widget* attachSiteVisit_ = nullptr;
    Gtk::Widget* zoneBox_ = nullptr;
    Gtk::Widget* zoneFrame_ = nullptr;
    Gtk::Label* dropTitle_ = nullptr;
    Gtk::Box* pending_ = nullptr;
    Gtk::Label* pendingTitle_ = nullptr;
    Gtk::FlowBox* pendingRow_ = nullptr;
    std::vector<std::pair<std::string, std::unique_ptr<Tile>>> tiles_;
    std::unique_ptr<drop_target::DropZone> zone_;
};

}  // namespace quillory
