#pragma once

// One assessment photo, fitted whole, with its damage items as boxes, the
// "Box Creation Mode" badge and the two authenticity buttons. In box mode
// every drag on the photo draws a new box; the active item's box moves and
// resizes, and goes back as a changed copy of the item.

#include "app/screens/assessments/handlers/data_converter.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace vondi {
class CachedS3Image;
}

namespace quillory {

class BoundingBoxOverlay;

// One box as a damage item's bounding box holds it: left, top, right,
// bottom in percent of the photo.
using DamageBox = std::vector<double>;

struct ImageViewerInputs {
    ImageData imageData;
    // Run by both authenticity buttons.
    std::function<void()> onImageAuthenticity;
    vondi::AssessmentImagePtr image;
    // The photo's items in the host's order; those with a box are drawn.
    std::vector<vondi::DamageItemPtr> damageItems;
    // None when the host's item belongs to another photo.
    vondi::DamageItemPtr activeDamageItem;
    // A moved or resized box: a copy of the item with its new box.
    std::function<void(vondi::DamageItemPtr)> onDamageItemChanged;
    // A drawn box, as a list of one.
    std::function<void(std::vector<DamageBox>)> onNewDamageBoxes;
    // Creation mode, owned by the host.
    bool boxMode = false;
};

// The authenticity button's text and fill for a percentage.
std::string authenticityLabel(double percent);
vondi::Argb authenticityColor(double percent, vondi::Argb green, vondi::Argb amber, vondi::Argb error);

class ImageViewer : public engine::ui::View<Gtk::Overlay> {
public:
    ImageViewer(engine::Ref ref, ImageViewerInputs inputs);
    ~ImageViewer() override;

    void setInputs(ImageViewerInputs inputs);
    const ImageViewerInputs& inputs() const { return inputs_; }

    BoundingBoxOverlay& overlay() const { return *overlay_; }
    // Where the overlay lies in the viewer: the displayed photo, or the whole
    // viewer while the photo's size is unknown.
    Gdk::Rectangle photoRectangle() const;

    // What a finished move of a box and a finished drawing report.
    void reportMovedBox(vondi::DamageItemPtr item);
    void reportNewBoxes(std::vector<DamageBox> boxes);

protected:
    // The photo is fitted into what the host gives; its pixel size asks for nothing.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

private:
    void onMount() override;
    void didUpdateWidget(const ImageViewerInputs& old);
    // Hands the host's creation mode to the overlay once it is mounted.
    void syncBoxMode();
    void buildImageContent();
    void refresh();
    Gtk::Widget* placeholder() const;

    ImageViewerInputs inputs_;
    BoundingBoxOverlay* overlay_ = nullptr;
    vondi::CachedS3Image* photo_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    Gtk::Widget* badge_ = nullptr;
    Gtk::Button* authenticity_ = nullptr;
    Gtk::Button* verify_ = nullptr;
    std::optional<std::string> shownObjectId_;
    std::optional<std::pair<int, int>> photoSize_;
    engine::Subscription pendingSync_;
};

}  // namespace quillory
