#pragma once

// What the damage page shows while its assessment has no photos, line items
// or site visits: a drop zone that also opens the file picker, attaching
// photos of other assessments, and the uploads under way.
//
// Named "empty_state_upload": "empty_state_title", "empty_state_text",
// "empty_state_hint", the zone "empty_state_drop_zone" (its title
// "empty_state_drop_title"), "empty_state_attach_images", the list
// "empty_state_pending" (its title "empty_state_pending_title", tiles
// "empty_state_pending_tile", phases "empty_state_pending_<phase>").

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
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

    bool dragging() const { return dragging_; }
    // What the drop-target client calls; public for the page's own tests.
    void setDragging(bool dragging);
    void filesDropped(const std::vector<std::string>& paths);
    void pickFiles();
    engine::Future<void> attachImages();

private:
    void onMount() override;
    void rebuild();
    Gtk::Widget* dropZone();
    Gtk::Widget* pendingList(const std::vector<PendingImageUpload>& uploads);

    vondi::AssessmentPtr assessment_;
    bool dragging_ = false;
    Gtk::Box* column_ = nullptr;
    Gtk::Widget* zoneBox_ = nullptr;
    Gtk::Label* dropTitle_ = nullptr;
    std::unique_ptr<drop_target::DropZone> zone_;
};

}  // namespace quillory
