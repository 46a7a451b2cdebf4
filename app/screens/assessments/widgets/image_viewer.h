#pragma once

// The selected photo with its damage items drawn as boxes. In box mode the
// user draws new boxes; a moved or resized box goes back as a changed item.
// This form draws the boxes only; drawing and moving arrive with the full
// viewer, which keeps these inputs.

#include "app/screens/assessments/handlers/data_converter.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <vector>

namespace Gtk {
class DrawingArea;
class Label;
}  // namespace Gtk

namespace quillory {

// One box as a damage item's bounding box holds it.
using DamageBox = std::vector<double>;

struct ImageViewerInputs {
    ImageData imageData;
    std::function<void()> onImageAuthenticity;
    vondi::AssessmentImagePtr image;
    // Drawn as boxes.
    std::vector<vondi::DamageItemPtr> damageItems;
    vondi::DamageItemPtr activeDamageItem;
    std::function<void(vondi::DamageItemPtr)> onDamageItemChanged;
    std::function<void(std::vector<DamageBox>)> onNewDamageBoxes;
    bool boxMode = false;
};

class ImageViewer : public engine::ui::View<Gtk::Box> {
public:
    ImageViewer(engine::Ref ref, ImageViewerInputs inputs);
    ~ImageViewer() override;

    void setInputs(ImageViewerInputs inputs);
    const ImageViewerInputs& inputs() const { return inputs_; }

    // What a finished move of a box and a finished drawing report.
    void reportMovedBox(vondi::DamageItemPtr item);
    void reportNewBoxes(std::vector<DamageBox> boxes);

private:
    void refresh();

    ImageViewerInputs inputs_;
    Gtk::DrawingArea* canvas_ = nullptr;
    Gtk::Label* mode_ = nullptr;
};

}  // namespace quillory
