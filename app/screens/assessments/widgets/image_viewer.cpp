#include "app/screens/assessments/widgets/image_viewer.h"

#include "vondi_common/models/damage_item.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

ImageViewer::ImageViewer(engine::Ref ref, ImageViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("image_viewer");
    canvas_ = Gtk::manage(new Gtk::DrawingArea());
    canvas_->set_name("image_viewer_canvas");
    canvas_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double w = canvas_->get_allocated_width();
        const double h = canvas_->get_allocated_height();
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        const auto rgba = [&](vondi::Argb c, double alpha = 1) {
            cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                ((c >> 24) / 255.0) * alpha);
        };
        rgba(scheme.surfaceContainerHigh);
        cr->paint();
        for (const auto& item : inputs_.damageItems) {
            if (!item || !item->boundingBox || item->boundingBox->size() < 4) continue;
            // Fractions of the photo: x, y, width, height.
            const auto& b = *item->boundingBox;
            const auto c = item->color();
            const bool active = inputs_.activeDamageItem && inputs_.activeDamageItem->id == item->id;
            cr->set_source_rgba(c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1);
            cr->set_line_width(active ? 4 : 2);
            cr->rectangle(std::clamp(b[0], 0.0, 1.0) * w, std::clamp(b[1], 0.0, 1.0) * h,
                          std::clamp(b[2], 0.0, 1.0) * w, std::clamp(b[3], 0.0, 1.0) * h);
            cr->stroke();
        }
        if (inputs_.boxMode) {
            rgba(scheme.primary);
            cr->set_line_width(3);
            cr->set_dash(std::vector<double>{8, 6}, 0);
            cr->rectangle(1.5, 1.5, w - 3, h - 3);
            cr->stroke();
        }
        return true;
    });
    mode_ = Gtk::manage(new Gtk::Label());
    mode_->set_name("image_viewer_mode");
    mode_->set_halign(Gtk::ALIGN_START);
    pack_start(*canvas_, true, true);
    pack_start(*mode_, false, false);
    refresh();
}

ImageViewer::~ImageViewer() = default;

void ImageViewer::setInputs(ImageViewerInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void ImageViewer::refresh() {
    mode_->set_text(inputs_.boxMode ? "Draw a box over the damage" : "");
    mode_->set_visible(inputs_.boxMode);
    canvas_->queue_draw();
}

void ImageViewer::reportMovedBox(vondi::DamageItemPtr item) {
    if (inputs_.onDamageItemChanged) inputs_.onDamageItemChanged(std::move(item));
}

void ImageViewer::reportNewBoxes(std::vector<DamageBox> boxes) {
    if (inputs_.boxMode && inputs_.onNewDamageBoxes) inputs_.onNewDamageBoxes(std::move(boxes));
}

}  // namespace quillory
