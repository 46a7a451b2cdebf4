#include "app/screens/assessments/widgets/image_measurement_view.h"

#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gdk/gdk.h>
#include <gdkmm/general.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <string_view>

namespace quillory {

namespace {

// The stand-in never needs more than a screenful of pixels.
constexpr int kShownSide = 2048;

std::string scaleLine(const ImageMeasurementViewInputs& inputs) {
    if (!inputs.scaleDenominator) return "No scale";
    std::string text = "1:" + vondi::formatScaleDenominator(*inputs.scaleDenominator);
    if (inputs.paperFormat) text += " on " + *inputs.paperFormat;
    return text;
}

}  // namespace

ImageMeasurementView::ImageMeasurementView(engine::Ref ref, ImageMeasurementViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("image_measurement_view");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_border_width(6);
    title_ = Gtk::make_managed<Gtk::Label>();
    title_->set_name("image_measurement_view_title");
    title_->set_use_markup(false);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    scale_ = Gtk::make_managed<Gtk::Label>();
    scale_->set_name("image_measurement_view_scale");
    auto* edit = Gtk::make_managed<Gtk::Button>("Set Scale");
    edit->set_name("image_measurement_view_set_scale");
    edit->signal_clicked().connect([this] {
        if (inputs_.onEditScale) inputs_.onEditScale();
    });
    bar->pack_start(*title_, false, false);
    bar->pack_start(*scale_, false, false);
    bar->pack_end(*edit, false, false);
    pack_start(*bar, false, false);
    error_ = Gtk::make_managed<Gtk::Label>();
    error_->set_name("image_measurement_view_error");
    error_->set_no_show_all(true);
    pack_start(*error_, false, false);
    canvas_ = Gtk::make_managed<Gtk::DrawingArea>();
    canvas_->set_name("image_measurement_view_canvas");
    canvas_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawImage(cr); });
    pack_start(*canvas_, true, true);
    if (inputs_.key) inputs_.key->view_ = this;
    showInputs();
}

ImageMeasurementView::~ImageMeasurementView() {
    if (inputs_.key && inputs_.key->view_ == this) inputs_.key->view_ = nullptr;
}

void ImageMeasurementView::update(ImageMeasurementViewInputs inputs) {
    if (inputs_.key && inputs_.key != inputs.key && inputs_.key->view_ == this) inputs_.key->view_ = nullptr;
    inputs_ = std::move(inputs);
    if (inputs_.key) inputs_.key->view_ = this;
    showInputs();
}

void ImageMeasurementView::refresh() { ++refreshes_; }

std::optional<ImageDrawablesSnapshot> ImageMeasurementView::getCurrentDrawables() const { return std::nullopt; }

std::optional<std::vector<vondi::Json>> ImageMeasurementView::getAnnotationsForChat() const { return std::nullopt; }

void ImageMeasurementView::showInputs() {
    title_->set_text(inputs_.title);
    scale_->set_text(scaleLine(inputs_));
    if (inputs_.imageBytes != decodedFrom_) decode();
}

void ImageMeasurementView::decode() {
    decodedFrom_ = inputs_.imageBytes;
    pixbuf_.reset();
    decodeError_.reset();
    error_->hide();
    if (!decodedFrom_ || decodedFrom_->empty()) return;
    auto bytes = decodedFrom_;
    spawn([](ImageMeasurementView* self, std::shared_ptr<const vondi::Bytes> bytes) -> engine::Future<void> {
        std::shared_ptr<void> decoded;
        std::string failure;
        try {
            // The header is checked against the program's pixel cap before any pixel is decoded.
            engine::ui::DecodedImage image = co_await engine::runOnWorker([bytes] {
                return engine::ui::decodeImage(
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                    [](int width, int height) {
                        const double factor = std::min(1.0, double(kShownSide) / std::max(1, std::max(width, height)));
                        return std::pair<int, int>(std::max(1, int(width * factor)), std::max(1, int(height * factor)));
                    });
            });
            GdkPixbuf* pixbuf = image.pixbuf();
            g_object_ref(pixbuf);
            decoded = std::shared_ptr<void>(pixbuf, [](void* p) { g_object_unref(p); });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (self->decodedFrom_ != bytes) co_return;
        if (decoded) {
            self->pixbuf_ = std::move(decoded);
        } else {
            self->decodeError_ = failure;
            self->error_->set_text("The image cannot be shown");
            self->error_->show();
        }
        self->canvas_->queue_draw();
    }(this, std::move(bytes)));
}

bool ImageMeasurementView::drawImage(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!pixbuf_) return false;
    auto* pixbuf = static_cast<GdkPixbuf*>(pixbuf_.get());
    const vondi::MarkSize image{double(gdk_pixbuf_get_width(pixbuf)), double(gdk_pixbuf_get_height(pixbuf))};
    const vondi::MarkSize box{double(canvas_->get_allocated_width()), double(canvas_->get_allocated_height())};
    const vondi::MarkRect fitted = vondi::computeFittedImageRect(image, box);
    const double width = fitted.right - fitted.left;
    const double height = fitted.bottom - fitted.top;
    if (width <= 0 || height <= 0) return false;
    cr->save();
    cr->translate(fitted.left, fitted.top);
    cr->scale(width / image.width, height / image.height);
    gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf, 0, 0);
    cr->paint();
    cr->restore();
    return true;
}

}  // namespace quillory
