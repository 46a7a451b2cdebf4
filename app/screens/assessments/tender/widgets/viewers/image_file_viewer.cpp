/*
 * Loads a picture, turns it into a cairo surface sized for the canvas and draws it with zoom,
 * panning and an optional highlight. startLoad numbers each load; loadImage fetches, stores the
 * result, then has the surface made on a worker and hands it to ImagePicture, which draws it under
 * matrix_. Zoom buttons rebuild that matrix from scale_, while gestures write it directly. After
 * every await a load checks that it is still the current one before it touches the viewer.
 */
#include "app/screens/assessments/tender/widgets/viewers/image_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/pdf/range_reader.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// The longest side a picture is kept at in memory; the viewer draws it no larger.
constexpr int kLongestKeptSide = 3072;

// Filled in one of two ways: bytes and decoded together, or url alone. The size is set in both.
struct FetchedImage {
    std::shared_ptr<const vondi::Bytes> bytes;
    std::optional<std::string> url;
    std::pair<int, int> size;
    std::shared_ptr<engine::ui::DecodedImage> decoded;
};

// The whole image's size, and the picture at no more than kLongestKeptSide.
std::pair<std::pair<int, int>, std::shared_ptr<engine::ui::DecodedImage>> decodeKept(
    std::shared_ptr<const vondi::Bytes> bytes) {
    // The callback receives the file's own size and answers with the size to decode to. Holding
    // the pair in a shared pointer lets the first outlive the callback as the function's result.
    auto declared = std::make_shared<std::pair<int, int>>(0, 0);
    auto image = engine::ui::decodeImage(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), [declared](int w, int h) {
            *declared = {w, h};
            const int longest = std::max(w, h);
            if (longest <= kLongestKeptSide) return std::make_pair(w, h);
            // A 6000 x 4000 picture gets the factor 0.512 and is kept at 3072 x 2048. The floor of
            // 1 matters for extreme shapes: 10000 x 1 would round to a height of 0.
            const double factor = static_cast<double>(kLongestKeptSide) / longest;
            return std::make_pair(std::max(1, static_cast<int>(std::lround(w * factor))),
                                  std::max(1, static_cast<int>(std::lround(h * factor))));
        });
    return {*declared, std::make_shared<engine::ui::DecodedImage>(std::move(image))};
}

// Fetches the raw bytes when the caller needs them, otherwise only an address that the loader can
// read. The arguments come by value because they are used across awaits.
engine::Future<FetchedImage> fetchImage(vondi::S3Object object, bool wantBytes, std::optional<std::string> fileScope,
                                        std::shared_ptr<engine::ui::ImageLoader> loader, engine::AbortSignal signal) {
    FetchedImage out;
    if (wantBytes) {
        out.bytes = std::make_shared<const vondi::Bytes>(co_await object.getBinary());
        // The lambda holds its own share of the bytes, so the buffer stays alive for as long as
        // the worker reads it.
        auto decoded = co_await engine::runOnWorker([bytes = out.bytes] { return decodeKept(bytes); });
        out.size = decoded.first;
        out.decoded = std::move(decoded.second);
        co_return out;
    }
    auto address = co_await object.previewUrl({.assessmentFileId = std::move(fileScope)});
    // The probe decodes through the loader that draws the picture, so the picture comes from its cache.
    auto probe = co_await loader->load(address.url, signal);
    // This is the decoded size, which a loader with a limit may make smaller than the file's. The
    // layout in box() uses only the proportions, so that does no harm there.
    out.size = {probe.width(), probe.height()};
    out.url = address.url;
    co_return out;
}

// The picture as cairo draws it, at no more than the size asked for.
struct PictureSurface {
    // Holds one cairo reference, released in the destructor. Copying is deleted because two owners
    // would release it twice.
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    PictureSurface() = default;
    PictureSurface(const PictureSurface&) = delete;
    PictureSurface& operator=(const PictureSurface&) = delete;
    ~PictureSurface() {
        if (surface) cairo_surface_destroy(surface);
    }
};

// Scales and converts off the UI thread: a large photo would otherwise hold a frame far past 16 ms.
std::shared_ptr<PictureSurface> surfaceFor(const std::shared_ptr<engine::ui::DecodedImage>& image, int maxWidth,
                                           int maxHeight) {
    GdkPixbuf* source = image->pixbuf();
    const int w = image->width();
    const int h = image->height();
    // Never above 1, so a small picture isn't enlarged here. For 3072 x 2048 within 1536 x 1200
    // the ratios are 0.5 and about 0.59; 0.5 wins and gives 1536 x 1024.
    const double s = std::min({1.0, static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h});
    // Both branches leave one owned reference in scaled, a new pixbuf or an extra reference on the
    // source, so the single unref below fits either case.
    GdkPixbuf* scaled = s < 1 ? gdk_pixbuf_scale_simple(source, std::max(1, static_cast<int>(w * s)),
                                                        std::max(1, static_cast<int>(h * s)), GDK_INTERP_BILINEAR)
                              : GDK_PIXBUF(g_object_ref(source));
    // GdkPixbuf returns null when it lacks the memory for the result.
    if (!scaled) throw engine::ui::ImageDecodeError("the picture could not be scaled");
    auto out = std::make_shared<PictureSurface>();
    // The surface has pixels of its own, so the pixbuf can go as soon as its size has been read.
    out->surface = gdk_cairo_surface_create_from_pixbuf(scaled, 1, nullptr);
    out->width = gdk_pixbuf_get_width(scaled);
    out->height = gdk_pixbuf_get_height(scaled);
    g_object_unref(scaled);
    // Cairo reports failure through a surface in an error state, not through null, so the status
    // has to be read. On a throw the destructor of out releases it.
    if (!out->surface || cairo_surface_status(out->surface) != CAIRO_STATUS_SUCCESS) {
        throw engine::ui::ImageDecodeError("the picture could not be drawn");
    }
    return out;
}

}  // namespace

ViewerMatrix identityMatrix() { return scalingMatrix(1); }

// The values run row by row: 0 and 5 scale x and y, 3 and 7 move the picture right and down. The
// other entries stay zero or one.
ViewerMatrix scalingMatrix(double scale) {
    ViewerMatrix m{};
    m[0] = scale;
    m[5] = scale;
    m[10] = 1;
    m[15] = 1;
    return m;
}

// Bounds are left, top, right and bottom as fractions of the picture. {0.1, 0.2, 0.5, 0.6} on 1000
// x 500 gives x 100, y 100, width 400, height 200. Any other count of values means no highlight;
// order and range aren't checked.
std::optional<ViewerRect> highlightRect(const std::vector<double>& bounds, double width, double height) {
    if (bounds.size() != 4) return std::nullopt;
    const double left = bounds[0], top = bounds[1], right = bounds[2], bottom = bounds[3];
    return ViewerRect{left * width, top * height, (right - left) * width, (bottom - top) * height};
}

// The interactive picture: drawn with cairo under the viewer's matrix, which
// drag and pinch change; a failure to draw shows in the picture's place.
class ImagePicture : public Gtk::Stack {
public:
    explicit ImagePicture(ImageFileViewer& viewer) : viewer_(viewer) {
        set_name("image_viewer_picture");
        canvas_.set_name("image_viewer_canvas");
        canvas_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                           Gdk::TOUCH_MASK);
        canvas_.set_hexpand(true);
        canvas_.set_vexpand(true);
        canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            draw(cr);
            return true;
        });
        drag_ = Gtk::GestureDrag::create(canvas_);
        // Drag offsets count from where the drag began, so each update is added to this saved
        // matrix. Offsets of 10 and then 25 end at 25; added to the current matrix they would pile
        // up to 35.
        drag_->signal_drag_begin().connect([this](double, double) { start_ = viewer_.matrix_; });
        drag_->signal_drag_update().connect([this](double dx, double dy) {
            ViewerMatrix m = start_;
            m[3] += dx;
            m[7] += dy;
            viewer_.setMatrixFromGesture(m);
        });
        zoom_ = Gtk::GestureZoom::create(canvas_);
        zoom_->signal_begin().connect([this](GdkEventSequence*) { start_ = viewer_.matrix_; });
        zoom_->signal_scale_changed().connect([this](double factor) {
            double cx = 0, cy = 0;
            zoom_->get_bounding_box_center(cx, cy);
            // Guards the division below against a scale of zero or less.
            const double from = start_[0] > 0 ? start_[0] : 1;
            // The limit applies to the resulting scale, not to the pinch factor, so f is what
            // remains of the factor after clamping.
            const double to = std::clamp(from * factor, ImageFileViewer::kMinScale, ImageFileViewer::kMaxScale);
            const double f = to / from;
            ViewerMatrix m = start_;
            for (int i : {0, 1, 4, 5}) m[i] *= f;
            // Keeps the point between the fingers in place. From scale 1 with no offset, a centre
            // at x 100 and f 2 give an offset of -100, and the point at 100 lands on 2 * 100 - 100
            // = 100 again.
            m[3] = f * (start_[3] - cx) + cx;
            m[7] = f * (start_[7] - cy) + cy;
            viewer_.setMatrixFromGesture(m);
        });
        add(canvas_, "canvas");
        auto* failed = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        failed->set_name("image_viewer_display_failed");
        failed->set_halign(Gtk::ALIGN_CENTER);
        failed->set_valign(Gtk::ALIGN_CENTER);
        const auto& theme = viewers::themeOf(viewer_);
        failed->pack_start(*viewers::glyph(0xE077, 48, theme.colorScheme.error), false, false);
        failed->pack_start(*viewers::styledLabel("Unable to display image", theme.textTheme.bodyLarge, std::nullopt,
                                                 theme.colorScheme.onSurface),
                           false, false);
        add(*failed, "failed");
        show_all();
    }
    void showSurface(std::shared_ptr<PictureSurface> surface) {
        surface_ = std::move(surface);
        // A null surface switches to the failure page.
        set_visible_child(surface_ ? "canvas" : "failed");
        canvas_.queue_draw();
    }
    // Nothing drawn until the next picture arrives.
    void clear() {
        // Dropping the surface is what empties the canvas, as draw() paints nothing without one.
        surface_.reset();
        set_visible_child("canvas");
        canvas_.queue_draw();
    }
    void showFailed() {
        surface_.reset();
        set_visible_child("failed");
    }
    bool drawn() const { return surface_ != nullptr; }
    std::optional<std::pair<int, int>> drawnSize() const {
        if (!surface_) return std::nullopt;
        return std::make_pair(surface_->width, surface_->height);
    }
    // Twice the canvas, so zoom keeps detail, within what a picture is kept at.
    std::pair<int, int> surfaceLimit() const {
        // A canvas 1500 px wide asks for 3000. One of 400 px, or one not laid out yet, still gets
        // 1024, and one of 2500 px stops at 4096.
        const int w = std::clamp(2 * canvas_.get_allocated_width(), 1024, 4096);
        const int h = std::clamp(2 * canvas_.get_allocated_height(), 1024, 4096);
        return {w, h};
    }
    void redraw() { canvas_.queue_draw(); }
    Gtk::DrawingArea& canvas() { return canvas_; }

    // Fits the picture into the canvas, centred, before the viewer's matrix applies. 2000 x 1000
    // in 800 x 600 takes the scale 0.4 and becomes 800 x 400 at (0, 100). Small pictures are
    // enlarged to fit as well. There is no box before a size is known or while a side is zero.
    std::optional<ViewerRect> box() const {
        if (!viewer_.size_) return std::nullopt;
        const double width = canvas_.get_allocated_width();
        const double height = canvas_.get_allocated_height();
        const auto [w, h] = *viewer_.size_;
        if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return std::nullopt;
        const double s = std::min(width / w, height / h);
        return ViewerRect{(width - w * s) / 2, (height - h * s) / 2, w * s, h * s};
    }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr) {
        const auto area = box();
        if (!surface_ || !area) return;
        const auto& m = viewer_.matrix_;
        cairo_t* c = cr->cobj();
        cairo_matrix_t placed;
        // Cairo takes its values column by column (xx, yx, xy, yy, x0, y0), hence the jumps in the
        // indices.
        cairo_matrix_init(&placed, m[0], m[4], m[1], m[5], m[3], m[7]);
        // Multiplies onto the transform GTK has already set for the widget; replacing that one
        // could misplace the drawing.
        cairo_transform(c, &placed);
        // The move and scale that follow are for the picture alone. After the restore the
        // highlight is drawn in canvas units, still under the viewer's matrix, so it moves and
        // zooms with the picture.
        cairo_save(c);
        cairo_translate(c, area->x, area->y);
        // Maps surface pixels to the box, so a surface made for another canvas size still fills it
        // exactly.
        cairo_scale(c, area->width / surface_->width, area->height / surface_->height);
        cairo_set_source_surface(c, surface_->surface, 0, 0);
        // The surface is at most twice the box, where bilinear filtering looks as good and costs far less.
        cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
        cairo_paint(c);
        cairo_restore(c);
        if (auto rect = highlightRect(viewer_.inputs_.normalizedBounds, area->width, area->height)) {
            const auto primary = viewers::themeOf(viewer_).colorScheme.primary;
            cairo_set_source_rgb(c, vondi::redOf(primary) / 255.0, vondi::greenOf(primary) / 255.0,
                                 vondi::blueOf(primary) / 255.0);
            // Cairo centres a stroke on its path, so the path is moved in by half of 3. A 400 x
            // 200 highlight is traced as 397 x 197. The width is scaled too: at zoom 2 the line is
            // 6 units thick.
            cairo_set_line_width(c, 3);
            // The border lies inside the rectangle, as a box border does.
            cairo_rectangle(c, area->x + rect->x + 1.5, area->y + rect->y + 1.5, std::max(0.0, rect->width - 3),
                            std::max(0.0, rect->height - 3));
            cairo_stroke(c);
        }
    }

    ImageFileViewer& viewer_;
    Gtk::DrawingArea canvas_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    Glib::RefPtr<Gtk::GestureZoom> zoom_;
    // The matrix as it was when the latest gesture began; drag and pinch both write it.
    ViewerMatrix start_ = identityMatrix();
    std::shared_ptr<PictureSurface> surface_;
};

ImageFileViewer::ImageFileViewer(engine::Ref ref, ImageFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("image_file_viewer");
    toolbarSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*toolbarSlot_, false, false);
    // Runs before picture_ is made, so buildToolbar must not use the picture.
    buildToolbar();

    const auto& theme = viewers::themeOf(*this);
    content_ = Gtk::manage(new Gtk::Stack());
    content_->set_name("image_viewer_content");
    content_->set_hexpand(true);
    content_->set_vexpand(true);

    auto* loadingBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    loadingBox->set_halign(Gtk::ALIGN_CENTER);
    loadingBox->set_valign(Gtk::ALIGN_CENTER);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(32, 32);
    spinner->start();
    loadingBox->pack_start(*spinner, false, false);
    loadingBox->pack_start(*viewers::styledLabel("Loading image...", theme.textTheme.bodyMedium, std::nullopt,
                                                 theme.colorScheme.onSurface),
                           false, false);
    content_->add(*loadingBox, "loading");

    auto* errorBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    errorBox->set_name("image_viewer_error");
    errorBox->set_halign(Gtk::ALIGN_CENTER);
    errorBox->set_valign(Gtk::ALIGN_CENTER);
    errorBox->pack_start(*viewers::glyph(0xE077, 48, theme.colorScheme.error), false, false);
    errorLabel_ = viewers::styledLabel("Failed to load image", theme.textTheme.bodyLarge, std::nullopt,
                                       theme.colorScheme.onSurface);
    errorLabel_->set_name("image_viewer_error_text");
    errorBox->pack_start(*errorLabel_, false, false);
    auto* retry = viewers::glyphButton("image_viewer_retry", 0xE145, "Retry");
    // Goes through startLoad, so a retry gets its own generation and outdates any earlier attempt.
    retry->signal_clicked().connect([this] { startLoad(); });
    errorBox->pack_start(*retry, false, false);
    content_->add(*errorBox, "error");

    picture_ = Gtk::manage(new ImagePicture(*this));
    content_->add(*picture_, "picture");
    pack_start(*content_, true, true);
    show_all();
    // Comes after show_all because a GtkStack switches by name only to a child that is already
    // visible.
    content_->set_visible_child("loading");
}

ImageFileViewer::~ImageFileViewer() = default;

void ImageFileViewer::onMount() { startLoad(); }

void ImageFileViewer::setInputs(ImageFileViewerInputs inputs) {
    // The three comparisons need the old inputs, so they come before the move.
    const bool reload = inputs.item.id != inputs_.item.id;
    // The bar is rebuilt for another item or when the measure button has to appear or go. A
    // callback swapped for another keeps the bar, since the button reads inputs_ at the click.
    const bool toolbarChanged =
        reload || static_cast<bool>(inputs.onMeasure) != static_cast<bool>(inputs_.onMeasure) || !toolbar_;
    const bool renamed = inputs.item.name != inputs_.item.name;
    inputs_ = std::move(inputs);
    if (toolbarChanged) {
        buildToolbar();
    } else if (renamed) {
        // A new name alone is written into the existing bar.
        toolbar_->setFileName(inputs_.item.name);
    }
    if (reload) startLoad();
    // The highlight bounds may have changed without a reload, so the canvas is redrawn either way.
    picture_->redraw();
}

std::shared_ptr<engine::ui::ImageLoader> ImageFileViewer::loader() const {
    if (inputs_.imageLoader) return inputs_.imageLoader;
    // A view-only picture is decoded near the size it is shown at (JPEG
    // scales while decoding, most of the cost of opening a large photo):
    // one loader per size step, whose cache the size probe and the picture share.
    // Signed addresses carry their own authority: no token goes with them.
    static auto* loaders = new std::map<int, std::shared_ptr<engine::ui::ImageLoader>>();
    // The longest side, at least 1024, is rounded up to a step of 256: 1100 becomes 1280, and 4000
    // becomes 4096 and is then cut to 3072. Small differences in window size thus share one
    // loader.
    const int shown = std::max({get_allocated_width(), get_allocated_height(), 1024});
    const int bound = std::min(((shown + 255) / 256) * 256, kLongestKeptSide);
    // Adds an empty entry at the first use of a step, filled just below. The map is shared by all
    // viewers, lives as long as the process and has no lock, so this belongs on the UI thread.
    auto& loader = (*loaders)[bound];
    if (!loader) {
        loader = std::make_shared<engine::ui::ImageLoader>(
            engine::ui::ImageLoaderOptions{.memoryCacheBytes = 64u << 20, .maxDecodedSide = bound});
    }
    return loader;
}

// Points toolbar_ and zoomLabel_ at the new widgets, so nothing here writes to the old bar while
// it waits to be destroyed. The order of the actions vector is the order on screen.
void ImageFileViewer::buildToolbar() {
    // The bar may hold the button whose press asked for this: it goes at the idle turn.
    for (auto* child : toolbarSlot_->get_children()) engine::ui::destroyOnIdle(*child);
    const auto& theme = viewers::themeOf(*this);
    auto iconButton = [](const char* name, const char* tooltip, Gtk::Widget* icon) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(name);
        button->set_tooltip_text(tooltip);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(36, 36);
        button->add(*icon);
        return button;
    };
    std::vector<Gtk::Widget*> actions;
    if (inputs_.onMeasure) {
        auto* measure =
            iconButton("image_viewer_measure", "Measure", Gtk::manage(Glib::wrap(vondi::materialIcon("straighten", 18))));
        measure->signal_clicked().connect([this] {
            // Checked again at the click, because the inputs may have changed since the button was
            // made.
            if (inputs_.onMeasure) inputs_.onMeasure();
        });
        measure->set_margin_end(4);
        actions.push_back(measure);
    }
    auto* out = iconButton("image_viewer_zoom_out", "Zoom out", viewers::glyph(0xE1B7, 18));
    out->signal_clicked().connect([this] { zoomOut(); });
    actions.push_back(out);
    zoomLabel_ = viewers::styledLabel("100%", theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurface);
    zoomLabel_->set_name("image_viewer_zoom_level");
    zoomLabel_->set_valign(Gtk::ALIGN_CENTER);
    viewers::setFill(*zoomLabel_, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::xs, 8, 4);
    viewers::useTabularFigures(*zoomLabel_);
    actions.push_back(zoomLabel_);
    auto* in = iconButton("image_viewer_zoom_in", "Zoom in", viewers::glyph(0xE1B6, 18));
    in->signal_clicked().connect([this] { zoomIn(); });
    in->set_margin_end(8);
    actions.push_back(in);
    auto* fit = Gtk::manage(new Gtk::Button("Fit"));
    fit->set_name("image_viewer_fit");
    // Outlined, with no minimum size beyond its inset.
    vondi::setOwnStylesheet(*fit, "fit-outline",
                            "button { background: none; box-shadow: none; min-height: 0; min-width: 0; padding: 8px 12px; "
                            "border: 1px solid " + vondi::cssColor(theme.colorScheme.outline) + "; border-radius: " +
                                std::to_string(static_cast<int>(vondi::AppShape::sm)) + "px; }");
    fit->signal_clicked().connect([this] { resetZoom(); });
    actions.push_back(fit);

    toolbar_ = Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                  .fileName = inputs_.item.name,
                                                  .fallbackTitle = "Image",
                                                  .fileType = vondi::SupportedFileType::image,
                                                  .actions = std::move(actions)}));
    toolbarSlot_->pack_start(*toolbar_, false, false);
    toolbarSlot_->show_all();
    // A rebuilt toolbar shows the scale; the matrix stays as the user left it.
    showScale();
}

// Moves by a quarter, 1.0 to 1.25, and stops at the limits. Quarters are exact in binary, so steps
// up and down between the limits add no rounding error.
void ImageFileViewer::zoomIn() {
    scale_ = std::clamp(scale_ + 0.25, kMinScale, kMaxScale);
    updateTransform();
}

void ImageFileViewer::zoomOut() {
    scale_ = std::clamp(scale_ - 0.25, kMinScale, kMaxScale);
    updateTransform();
}

// Scale 1 is the fitted view, because box() has already fitted the picture to the canvas.
void ImageFileViewer::resetZoom() {
    scale_ = 1.0;
    updateTransform();
}

void ImageFileViewer::updateTransform() {
    // A pure scale about the top-left corner: any panning is dropped.
    matrix_ = scalingMatrix(scale_);
    showScale();
    // picture_ is tested because the toolbar, whose buttons lead here, is built before it.
    if (picture_) picture_->redraw();
}

void ImageFileViewer::showScale() {
    // The cast cuts off decimals, so the tiny addition lifts a product such as 114.99999999999999
    // to 115 instead of showing 114.
    if (zoomLabel_) zoomLabel_->set_text(std::to_string(static_cast<int>(scale_ * 100 + 1e-9)) + "%");
}

// Leaves scale_ and the percentage alone: they follow the buttons, and the next button press
// rebuilds the matrix from scale_.
void ImageFileViewer::setMatrixFromGesture(const ViewerMatrix& matrix) {
    matrix_ = matrix;
    picture_->redraw();
}

std::optional<ViewerRect> ImageFileViewer::pictureBox() const { return picture_->box(); }

// The drawn() test is needed because loading_ turns false before the surface has been made.
bool ImageFileViewer::pictureShown() const { return !loading_ && !error_ && picture_->drawn(); }

std::optional<std::pair<int, int>> ImageFileViewer::drawnPictureSize() const { return picture_->drawnSize(); }

// Measured from the corner of the picture's box, not of the canvas, and without the current zoom
// or panning.
std::optional<ViewerRect> ImageFileViewer::highlight() const {
    const auto area = pictureBox();
    if (!area) return std::nullopt;
    return highlightRect(inputs_.normalizedBounds, area->width, area->height);
}

void ImageFileViewer::startLoad() { spawn(loadImage(++generation_)); }

// Having neither bytes nor address counts as an error even without a message. The picture page may
// come up before its surface is ready and is blank until then.
void ImageFileViewer::showState() {
    if (loading_) {
        content_->set_visible_child("loading");
    } else if (error_ || (!bytes_ && !url_)) {
        errorLabel_->set_text(error_.value_or("Failed to load image"));
        content_->set_visible_child("error");
    } else {
        content_->set_visible_child("picture");
    }
}

// Runs in two stages. A failure to fetch leads to the error page with its retry button; a failure
// to decode or draw afterwards shows in the picture's place.
engine::Future<void> ImageFileViewer::loadImage(std::uint64_t generation) {
    if (!inputs_.item.s3Object) {
        error_ = "No image file attached";
        loading_ = false;
        showState();
        co_return;
    }
    // Copied because inputs_ may be replaced during the awaits below.
    const vondi::S3Object object = *inputs_.item.s3Object;
    loading_ = true;
    error_.reset();
    showState();
    vondi::logInfo("Loading image from S3: " + object.key);
    // Measuring needs the raw bytes too, so a viewer with that callback downloads the file instead
    // of using an address.
    const bool wantBytes = inputs_.item.source == FileViewerItemSource::inlineBytes || inputs_.onMeasure;
    std::optional<std::string> fileScope;
    if (inputs_.item.assessmentFile) fileScope = inputs_.item.assessmentFile->id;
    // The presence of s3Object is tested before its id, as newer inputs may come without one.
    auto current = [this, generation, id = object.id] {
        return generation == generation_ && inputs_.item.s3Object && inputs_.item.s3Object->id == id;
    };

    std::exception_ptr failure;
    std::string stack;
    // One loader for the probe and the picture, so the picture comes from the probe's decode.
    const auto imageLoader = loader();
    // Kept in a variable so that the catch block can still ask it for its stack after the await
    // has thrown.
    auto fetching = fetchImage(object, wantBytes, std::move(fileScope), imageLoader, signal());
    try {
        FetchedImage fetched = co_await fetching;
        // Nothing has been stored yet, so an outdated result leaves the newer load's state
        // untouched.
        if (!current()) co_return;
        // No await lies between these assignments, so bytes, address and size come from the same
        // fetch.
        bytes_ = std::move(fetched.bytes);
        url_ = std::move(fetched.url);
        size_ = fetched.size;
        decoded_ = std::move(fetched.decoded);
        loadedObjectId_ = object.id;
        // The earlier entry's picture would otherwise show in this one's box until its own is made.
        picture_->clear();
        loading_ = false;
        vondi::logInfo("Image loaded successfully");
    } catch (...) {
        failure = std::current_exception();
        stack = fetching.hasError() ? fetching.stackText() : std::string();
    }
    if (failure) {
        vondi::logError("Error loading image: " + engine::ui::pdf::withoutAddresses(vondi::errorText(failure)),
                        vondi::Json::object({{"fileId", object.id.empty() ? std::string("unknown") : object.id},
                                             {"stackTrace", engine::ui::pdf::withoutAddresses(stack)}}));
        // Comes after the log call: an outdated failure is recorded but doesn't replace what the
        // newer load shows.
        if (!current()) co_return;
        error_ = "Failed to load image";
        loading_ = false;
        showState();
        co_return;
    }
    showState();
    // Read before the worker starts, since GTK widgets may only be used on the UI thread; the
    // lambda gets plain numbers.
    const auto [maxWidth, maxHeight] = picture_->surfaceLimit();
    try {
        // The full picture is kept only until its drawing surface exists.
        auto image = std::exchange(decoded_, nullptr);
        // From the address: the loader's cache holds what the probe decoded.
        if (!image) image = std::make_shared<engine::ui::DecodedImage>(co_await imageLoader->load(*url_, signal()));
        if (!current()) co_return;
        auto surface = co_await engine::runOnWorker(
            [image, maxWidth = maxWidth, maxHeight = maxHeight] { return surfaceFor(image, maxWidth, maxHeight); });
        // The viewer may have moved to another item while the worker was scaling, so the surface
        // is shown only if this load is still current.
        if (!current()) co_return;
        picture_->showSurface(std::move(surface));
    } catch (...) {
        // An outdated failure must not cover the picture of a newer load.
        if (current()) picture_->showFailed();
    }
}

}  // namespace quillory
