#include "app/screens/assessments/widgets/image_measurement_view.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/annotation_list_item.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/image_measurement_view_save.h"
#include "app/screens/assessments/widgets/measurement_annotation_converter.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "app/screens/assessments/widgets/measurement_scaling_helper.h"
#include "app/screens/assessments/widgets/rename_measurement_dialog.h"
#include "app/screens/assessments/widgets/semantic_area_naming.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/async/task_scope.h"
#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/kit_utils/image_codec.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/measurement/measurement_overlay.h"
#include "vondi_common/widgets/measurement/measurement_units.h"
#include "vondi_common/widgets/painter/painter_controller.h"
#include "vondi_common/widgets/painter/painter_view.h"

#include <gdk/gdk.h>
#include <gdkmm/general.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace quillory {

namespace {

using vondi::painter::Drawable;
using vondi::painter::FreeStyleDrawable;
using vondi::painter::LineDrawable;
using vondi::painter::Offset;
using vondi::painter::RectangleDrawable;

constexpr int kNarrowWidth = 768;
constexpr double kMaxZoom = 5;
constexpr double kMinZoom = 0.5;
// The picture is never decoded larger than this a side: the canvas at the highest zoom.
constexpr int kDecodeSide = 4096;
constexpr auto kSaveDelay = std::chrono::seconds(1);
constexpr auto kSizePoll = std::chrono::milliseconds(100);
constexpr int kSizePolls = 100;

double gap(Offset a, Offset b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Halvings stop at this long side: a smaller canvas filters the last one.
constexpr int kSmallestLevelSide = 256;
// From this scale up a bilinear sample loses nothing a wider filter would keep.
constexpr double kBilinearFrom = 0.75;

cairo_surface_t* newPictureSurface(cairo_format_t format, int width, int height) {
    cairo_surface_t* out = cairo_image_surface_create(format, width, height);
    if (cairo_surface_status(out) == CAIRO_STATUS_SUCCESS) return out;
    cairo_surface_destroy(out);
    return nullptr;
}

std::uint32_t* pictureRow(cairo_surface_t* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                            std::ptrdiff_t(y) * cairo_image_surface_get_stride(surface));
}

// One row of pixbuf pixels in cairo's premultiplied form.
void convertPictureRow(const guchar* p, int channels, bool alpha, int width, std::uint32_t* q) {
    if (!alpha && channels == 3) {
        for (int x = 0; x < width; ++x)
            q[x] = 0xFF000000u | (std::uint32_t(p[3 * x]) << 16) | (std::uint32_t(p[3 * x + 1]) << 8) | p[3 * x + 2];
        return;
    }
    for (int x = 0; x < width; ++x, p += channels) {
        if (!alpha) {
            q[x] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            continue;
        }
        const unsigned a = p[3];
        // The rounding of the toolkit's own pixbuf painting, so both give the same pixels.
        auto times = [a](unsigned c) {
            const unsigned t = c * a + 0x80;
            return ((t >> 8) + t) >> 8;
        };
        q[x] = (std::uint32_t(a) << 24) | (times(p[0]) << 16) | (times(p[1]) << 8) | times(p[2]);
    }
}

// Each pixel of q the mean of a 2 x 2 block of rows r0 and r1 (the last column repeated on an odd width).
void halvePictureRows(const std::uint32_t* r0, const std::uint32_t* r1, int width, std::uint32_t* q) {
    const int w = (width + 1) / 2;
    for (int x = 0; x < w; ++x) {
        const int x0 = 2 * x, x1 = std::min(2 * x + 1, width - 1);
        const std::uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
        // Two channels a lane: four bytes and the rounding fit in 16 bits.
        const std::uint32_t even =
            (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu) + 0x00020002u;
        const std::uint32_t odd = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                                  ((d >> 8) & 0x00FF00FFu) + 0x00020002u;
        q[x] = ((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8);
    }
}

cairo_surface_t* halvedPictureSurface(cairo_surface_t* from) {
    const int width = cairo_image_surface_get_width(from), height = cairo_image_surface_get_height(from);
    cairo_surface_t* out = newPictureSurface(cairo_image_surface_get_format(from), (width + 1) / 2, (height + 1) / 2);
    if (!out) return nullptr;
    cairo_surface_flush(out);
    for (int y = 0; y < (height + 1) / 2; ++y)
        halvePictureRows(pictureRow(from, 2 * y), pictureRow(from, std::min(2 * y + 1, height - 1)), width,
                         pictureRow(out, y));
    cairo_surface_mark_dirty(out);
    return out;
}

// The pixbuf as a cairo image surface.
cairo_surface_t* fullPictureSurface(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    cairo_surface_t* full = newPictureSurface(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (!full) return nullptr;
    cairo_surface_flush(full);
    const guchar* from = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < height; ++y)
        convertPictureRow(from + std::ptrdiff_t(y) * rowstride, channels, alpha, width, pictureRow(full, y));
    cairo_surface_mark_dirty(full);
    return full;
}

// The picture's levels, full size first, then its halvings down to
// kSmallestLevelSide. The first halving is made straight from the pixbuf,
// and the full level is left out (none) for fullPictureSurface to make
// later: a first frame waits for no more pixels than it shows. A picture
// too small to halve is its full level alone. Empty when out of memory.
std::vector<cairo_surface_t*> pictureLevelsOf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (std::max(width, height) <= kSmallestLevelSide) {
        cairo_surface_t* full = fullPictureSurface(pixbuf);
        return full ? std::vector<cairo_surface_t*>{full} : std::vector<cairo_surface_t*>{};
    }
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    cairo_surface_t* half =
        newPictureSurface(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, (width + 1) / 2, (height + 1) / 2);
    if (!half) return {};
    cairo_surface_flush(half);
    std::vector<std::uint32_t> upper(width), lower(width);
    const guchar* from = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < (height + 1) / 2; ++y) {
        convertPictureRow(from + std::ptrdiff_t(2 * y) * rowstride, channels, alpha, width, upper.data());
        convertPictureRow(from + std::ptrdiff_t(std::min(2 * y + 1, height - 1)) * rowstride, channels, alpha, width,
                          lower.data());
        halvePictureRows(upper.data(), lower.data(), width, pictureRow(half, y));
    }
    cairo_surface_mark_dirty(half);
    std::vector<cairo_surface_t*> levels{nullptr};
    for (cairo_surface_t* level = half; level;) {
        levels.push_back(level);
        const int side = std::max(cairo_image_surface_get_width(level), cairo_image_surface_get_height(level));
        level = side > kSmallestLevelSide ? halvedPictureSurface(level) : nullptr;
    }
    return levels;
}

// The picture as a frame of w x h (device pixels: factor times that) shows
// it under matrix, fitted into fitted. levels are pictureLevelsOf's, fullWidth
// and fullHeight the full level's size; coarser tells whether a level still missing was
// wanted. None when there is no memory for it.
cairo_surface_t* renderedPictureFrame(const std::vector<cairo_surface_t*>& levels, int fullWidth, int fullHeight,
                                      const cairo_matrix_t& matrix, const vondi::MarkRect& fitted, double w, double h,
                                      int factor, bool* coarser = nullptr) {
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(w * factor)),
                                                        int(std::ceil(h * factor)));
    if (cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(frame);
        return nullptr;
    }
    cairo_surface_set_device_scale(frame, factor, factor);
    cairo_t* cr = cairo_create(frame);
    cairo_transform(cr, &matrix);
    cairo_translate(cr, fitted.left, fitted.top);
    const double fw = fitted.right - fitted.left, fh = fitted.bottom - fitted.top;
    const double full = fw / fullWidth * std::hypot(matrix.xx, matrix.yx) * factor;
    // A level halves the one before it: its scale doubles.
    auto scaleOf = [&](std::size_t level) { return full * double(1u << level); };
    // The coarsest level still sampled at kBilinearFrom or more device pixels a pixel.
    std::size_t chosen = 0;
    while (chosen + 1 < levels.size() && scaleOf(chosen) < kBilinearFrom) ++chosen;
    if (coarser) *coarser = !levels[chosen];
    while (!levels[chosen]) ++chosen;
    cairo_surface_t* surface = levels[chosen];
    // A halving of an odd side repeats its last pixel: its pixels still cover
    // the full level's two by two, and the repeat past the picture is left unfilled.
    cairo_rectangle(cr, 0, 0, fw, fh);
    cairo_scale(cr, fw / fullWidth * double(1u << chosen), fh / fullHeight * double(1u << chosen));
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             scaleOf(chosen) >= kBilinearFrom ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    return frame;
}


double shoelace(const std::vector<Offset>& points) {
    if (points.size() <= 2) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Offset& a = points[i];
        const Offset& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::abs(sum) / 2;
}

// The outline of a loaded polygon: a stroke whose ends meet.
bool isLoadedOutline(const FreeStyleDrawable& stroke) {
    return stroke.path.size() >= 2 && gap(stroke.path.front(), stroke.path.back()) < 0.001;
}


std::vector<std::pair<double, double>> polygonKey(const std::vector<Offset>& points) {
    std::vector<std::pair<double, double>> key;
    for (const Offset& p : points) key.emplace_back(p.x, p.y);
    return key;
}


// What the saved marks belong to: the page, else the photo; empty for neither.
std::string marksSourceOf(const ImageMeasurementViewInputs& inputs) {
    if (inputs.page) return "page:" + inputs.page->id;
    if (inputs.image) return "image:" + inputs.image->id;
    return {};
}

Gtk::Widget* descendantNamed(Gtk::Widget& root, const char* name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children())
            if (Gtk::Widget* found = descendantNamed(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// The decoded picture first, then its halvings: a frame samples the level
// nearest above its own scale, so no frame filters more pixels than it shows.
struct ImageMeasurementView::PictureLevels {
    std::vector<cairo_surface_t*> levels;  // pictureLevelsOf's: the full one may come later
    int width = 0, height = 0;              // the full level's
    // The decoded pixels, kept until the full level is made from them.
    std::shared_ptr<engine::ui::DecodedImage> source;
    // The first frame, drawn on the worker for the canvas as it was then.
    std::shared_ptr<PictureFrame> first;
    PictureLevels() = default;
    PictureLevels(const PictureLevels&) = delete;
    PictureLevels& operator=(const PictureLevels&) = delete;
    ~PictureLevels() {
        for (cairo_surface_t* level : levels)
            if (level) cairo_surface_destroy(level);
    }
};

// The canvas as last laid out, for the worker: its first frame is drawn there.
struct ImageMeasurementView::CanvasShape {
    std::mutex mutex;
    std::optional<vondi::MarkSize> canvas;
    double width = 0, height = 0;
    int factor = 1;
    cairo_matrix_t matrix{1, 0, 0, 1, 0, 0};
};

// The picture drawn at the canvas's size under one zoom: frames that only
// repaint the marks above it copy it instead of scaling the picture again.
struct ImageMeasurementView::PictureFrame {
    FrameKey key{};
    const PictureLevels* levels = nullptr;
    cairo_surface_t* surface = nullptr;
    bool coarser = false;  // drawn from a coarser level than it wanted, which was still to come
    PictureFrame(FrameKey key, const PictureLevels* levels, cairo_surface_t* surface, bool coarser)
        : key(key), levels(levels), surface(surface), coarser(coarser) {}
    PictureFrame(const PictureFrame&) = delete;
    PictureFrame& operator=(const PictureFrame&) = delete;
    ~PictureFrame() {
        if (surface) cairo_surface_destroy(surface);
    }
};

ImageMeasurementView::ImageMeasurementView(engine::Ref ref, ImageMeasurementViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("image_measurement_view");
    canvasShape_ = std::make_shared<CanvasShape>();
    saver_ = std::make_shared<ImageMarkSaver>();
    saver_->listen({.warn = [this](const std::string& text) { BuildContextExtensions::showWarningToast(*this, text); },
                    .reload = [this] { refresh(); }});
    tools_ = std::make_unique<MeasurementPainterController>([this] {
        if (painter_) painter_->setInputEnabled(painterTakesInput());
        refreshToolbar();
        refreshOverlay();
    });
    tools_->initializePainter();
    created_ = tools_->painterController->onDrawableCreated([this](const Drawable&) {
        tools_->maintainShapeFactoryAfterDrawing();
        rebuildMeasurementEntries();
        scheduleSave();
    });
    deleted_ = tools_->painterController->onDrawableDeleted([this](const Drawable&) {
        rebuildMeasurementEntries();
        scheduleSave();
    });
    menu_ = std::make_unique<MeasurementMenu>();
    build();
    if (inputs_.key) inputs_.key->view_ = this;
    showInputs();
    requestLoad(false);
}

ImageMeasurementView::~ImageMeasurementView() {
    if (inputs_.key && inputs_.key->view_ == this) inputs_.key->view_ = nullptr;
    saver_->detach();
    // The last second of edits is kept: the pending save runs now, on the
    // application's tasks, with the marks as they are; it tells nobody.
    if (saveTimer_.isActive()) {
        saveTimer_.cancel();
        try {
            if (std::optional<ImageMarkSave> job = takeMarkSave())
                engine::outlivingTheCaller(saver_->save(read(vondi::httpClientProvider.future()), std::move(*job)));
        } catch (...) {
            vondi::logError("Error persisting measurements: " + vondi::errorText(std::current_exception()));
        }
    }
    created_.cancel();
    deleted_.cancel();
    tools_->disposePainter();
}

void ImageMeasurementView::showPendingToast() {
    if (auto text = std::exchange(pendingToast_, std::nullopt)) BuildContextExtensions::showErrorToast(*this, *text);
}

void ImageMeasurementView::onMount() {
    showPendingToast();
    listen(measurementVersionProvider, [this](const std::int64_t&) { requestLoad(true); });
}

bool ImageMeasurementView::painterTakesInput() const {
    const std::string& tool = tools_->currentTool;
    return tool != measurement_tool::polygon && tool != measurement_tool::move && tool != measurement_tool::select;
}

void ImageMeasurementView::build() {
    error_ = Gtk::make_managed<Gtk::Label>();
    error_->set_name("image_measurement_view_error");
    error_->set_no_show_all(true);
    toolbar_ = Gtk::make_managed<MeasurementDrawingToolbar>(ref(), toolbarInputs(false));
    toolbar_->set_name("image_measurement_view_toolbar");
    // The mobile toolbar is made the first time the layout is narrow.
    toolbarShown_ = toolbarSignature();
    nameScaleBadge();

    picture_ = Gtk::make_managed<Gtk::DrawingArea>();
    picture_->set_name("image_measurement_view_canvas");
    picture_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawImage(cr); });
    painter_ = Gtk::make_managed<vondi::painter::PainterView>(ref(), tools_->painterController);
    painter_->set_name("image_measurement_view_painter");
    painter_->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK |
                         Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    painter_->setInputEnabled(painterTakesInput());
    stack_ = Gtk::make_managed<Gtk::Overlay>();
    stack_->set_name("image_measurement_view_stack");
    stack_->add(*picture_);
    stack_->add_overlay(*painter_);
    auto* anchor = Gtk::make_managed<Gtk::Label>();
    anchor->set_name("image_measurement_view_menu_anchor");
    anchor->set_size_request(1, 1);
    anchor->set_halign(Gtk::ALIGN_START);
    anchor->set_valign(Gtk::ALIGN_START);
    stack_->add_overlay(*anchor);
    stack_->set_overlay_pass_through(*anchor, true);
    menuAnchor_ = anchor;
    stack_->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        handleSizeChanged({double(allocation.get_width()), double(allocation.get_height())});
        publishCanvasShape();
    });
    stack_->signal_scroll_event().connect([this](GdkEventScroll* event) {
        if (!(event->state & GDK_CONTROL_MASK)) return false;
        double dy = 0;
        if (event->direction == GDK_SCROLL_UP) dy = -1;
        else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
        else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
        if (dy == 0) return false;
        zoomBy(std::pow(1.1, -dy), event->x, event->y);
        return true;
    });

    tap_ = Gtk::GestureMultiPress::create(*stack_);
    tap_->set_button(GDK_BUTTON_PRIMARY);
    tap_->signal_pressed().connect([this](int, double x, double y) { onCanvasPressed(x, y); });
    pan_ = Gtk::GestureDrag::create(*stack_);
    pan_->set_button(GDK_BUTTON_PRIMARY);
    pan_->signal_drag_begin().connect([this](double, double) {
        panStartX_ = matrix_.x0;
        panStartY_ = matrix_.y0;
    });
    pan_->signal_drag_update().connect([this](double dx, double dy) {
        if (tools_->currentTool != measurement_tool::move) return;
        matrix_.x0 = panStartX_ + dx;
        matrix_.y0 = panStartY_ + dy;
        applyTransform();
    });
    pinch_ = Gtk::GestureZoom::create(*stack_);
    pinch_->signal_begin().connect([this](GdkEventSequence*) { pinchStartScale_ = currentScale(); });
    pinch_->signal_scale_changed().connect([this](double scale) {
        double x = 0, y = 0;
        if (!pinch_->get_bounding_box_center(x, y)) x = y = 0;
        const double target = std::clamp(pinchStartScale_ * scale, kMinZoom, kMaxZoom);
        zoomBy(target / std::max(1e-9, currentScale()), x, y);
    });

    overlay_ = Gtk::make_managed<vondi::MeasurementOverlay>(ref(), vondi::MeasurementOverlaySettings{}, *stack_);
    overlay_->set_name("measurement_overlay");

    // The chips' bar is made the first time the narrow layout has an entry.

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*body_, true, true);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const bool narrow = allocation.get_width() < kNarrowWidth;
        if (narrow == narrow_) return;
        narrow_ = narrow;
        // Not from inside the allocation: the children move next turn.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired()) applyLayout();
        });
    });
    applyLayout();
    refreshToolbar();
    refreshOverlay();
}

void ImageMeasurementView::applyLayout() {
    if (body_->get_children().empty()) {
        separator_ = Gtk::make_managed<Gtk::Separator>();
        body_->pack_start(*toolbar_, false, false);
        body_->pack_start(*separator_, false, false);
        body_->pack_start(*error_, false, false);
        body_->pack_start(*overlay_, true, true);
        body_->show_all();
        error_->hide();
    }
    if (narrow_ && !mobileToolbar_) {
        mobileToolbar_ = Gtk::make_managed<MeasurementDrawingToolbar>(ref(), toolbarInputs(true));
        mobileToolbar_->set_name("image_measurement_view_mobile_toolbar");
        mobileToolbar_->set_no_show_all(true);
        body_->pack_start(*mobileToolbar_, false, false);
    }
    // Wide: the toolbar above the photo; narrow: the chips and the mobile toolbar below it.
    toolbar_->set_visible(!narrow_);
    separator_->set_visible(!narrow_);
    if (mobileToolbar_) mobileToolbar_->set_visible(narrow_);
    if (decodeError_) error_->show();
    refreshToolbar();
    refreshChips();
}

void ImageMeasurementView::refreshToolbar() {
    if (!toolbar_) return;
    // Only a change of what the toolbars show reaches them.
    std::string shown = toolbarSignature();
    if (shown == toolbarShown_) return;
    toolbarShown_ = std::move(shown);
    toolbar_->update(toolbarInputs(false));
    if (mobileToolbar_) mobileToolbar_->update(toolbarInputs(true));
    nameScaleBadge();
}

void ImageMeasurementView::nameScaleBadge() {
    // The scale badge is the view's way to the opener's scale editor.
    if (Gtk::Widget* badge = descendantNamed(*toolbar_, "measurement_toolbar_scale"))
        badge->set_name("image_measurement_view_set_scale");
}

std::string ImageMeasurementView::toolbarSignature() const {
    return tools_->currentTool + "|" + std::to_string(tools_->selectedColor) + "|" +
                        std::to_string(int(labelDetail_)) + "|" + "|" +
                        (inputs_.scaleDenominator ? std::to_string(*inputs_.scaleDenominator) : "-") + "|" +
                        inputs_.paperFormat.value_or("-") + "|" + (inputs_.onEditScale ? "e" : "-") +
           (inputs_.assessmentId.empty() ? "-" : "l") + (inputs_.image ? "a" : "-");
}

MeasurementDrawingToolbarInputs ImageMeasurementView::toolbarInputs(bool mobile) {
    MeasurementDrawingToolbarInputs in;
    in.currentTool = tools_->currentTool;
    in.onDraw = [this] { tools_->onToolDraw(); };
    in.onErase = [this] { tools_->onToolErase(); };
    in.onLine = [this] { tools_->onToolLine(); };
    in.onRectangle = [this] { tools_->onToolRectangle(); };
    // Drawing polygons comes with its own change.
    in.onPolygon = [this] { tools_->onToolPolygon(); };
    in.onMove = [this] { tools_->onToolMove(); };
    in.onSelect = [this] { tools_->onToolSelect(); };
    in.onUndo = [this] { undoAndSave(); };
    in.onRedo = [this] { redoAndSave(); };
    in.onClear = [this] { clearAnnotations(); };
    in.onZoomIn = [this] { zoomIn(); };
    in.onZoomOut = [this] { zoomOut(); };
    in.onResetZoom = [this] { resetZoom(); };
    in.scaleDenominator = inputs_.scaleDenominator;
    in.paperFormat = inputs_.paperFormat;
    if (inputs_.onEditScale) in.onEditScale = [this] {
            if (inputs_.onEditScale) inputs_.onEditScale();
        };
    if (!inputs_.assessmentId.empty()) in.onShowLinks = [this] { spawn(showAnnotationLinks()); };
    if (inputs_.image) in.onMeasureWithAI = [this] { spawn(triggerAIMeasurement()); };
    in.isMobile = mobile;
    in.selectedColor = tools_->selectedColor;
    in.onColorChanged = [this](std::uint32_t color) { tools_->onColorChanged(color); };
    in.labelDetail = labelDetail_;
    in.onLabelDetailChanged = [this](vondi::MeasurementLabelDetail detail) {
        labelDetail_ = detail;
        refreshToolbar();
        refreshOverlay();
    };
    return in;
}

void ImageMeasurementView::refreshOverlay() {
    if (!overlay_) return;
    vondi::MeasurementOverlaySettings s;
    s.currentTool = tools_->currentTool;
    s.scaleDenominator = inputs_.scaleDenominator;
    s.paperFormat = inputs_.paperFormat;
    s.unitSystem = inputs_.unitSystem;
    s.imageSize = imageSize_;
    s.containerSize = canvasSize_;
    for (const Offset& p : tools_->polygonPoints) s.polygonPoints.push_back({p.x, p.y});
    s.isDrawingPolygon = tools_->isDrawingPolygon;
    for (const auto& polygon : tools_->completedPolygons) {
        std::vector<vondi::CanvasPoint> points;
        for (const Offset& p : polygon) points.push_back({p.x, p.y});
        s.completedPolygons.push_back(std::move(points));
    }
    s.painterController = tools_->painterController;
    for (const MeasurementEntry& entry : entries_) {
        if (entry.drawableIndex >= 0) {
            s.measurementIndices.insert(entry.drawableIndex);
            s.drawableNames[entry.drawableIndex] = entry.displayName();
        }
        if (entry.polygonIndex) s.polygonNames[*entry.polygonIndex] = entry.displayName();
    }
    if (selected_ && *selected_ < int(entries_.size())) {
        const MeasurementEntry& entry = entries_[*selected_];
        if (entry.drawableIndex >= 0) s.selectedDrawableIndex = entry.drawableIndex;
        s.selectedPolygonIndex = entry.polygonIndex;
    }
    s.labelDetail = labelDetail_;
    overlay_->update(std::move(s));
}

void ImageMeasurementView::ensureChipsBar() {
    if (chipsBar_) return;
    chips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips_->set_border_width(8);
    chipsBar_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    chipsBar_->set_name("image_measurement_entries_bar");
    chipsBar_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    chipsBar_->add(*chips_);
    chipsBar_->set_no_show_all(true);
    // Right below the photo, above the mobile toolbar.
    body_->pack_start(*chipsBar_, false, false);
    const std::vector<Gtk::Widget*> rows = body_->get_children();
    const auto photo = std::find(rows.begin(), rows.end(), overlay_);
    if (photo != rows.end()) body_->reorder_child(*chipsBar_, int(photo - rows.begin()) + 1);
}

void ImageMeasurementView::refreshChips() {
    if (!body_ || body_->get_children().empty()) return;
    std::string shown = narrow_ ? "n" : "w";
    for (const MeasurementEntry& entry : entries_) shown += "\n" + entry.displayName() + "\t" + entry.valueText;
    if (shown == chipsShown_) return styleChips();
    chipsShown_ = std::move(shown);
    // Taken out now, destroyed a turn later: removed alone they would live on, and
    // the tap that changed the list may come from one of them.
    if (chips_) engine::ui::destroyChildrenOnIdle(*chips_);
    chipGestures_.clear();
    if (!narrow_ || entries_.empty()) {
        if (chipsBar_) chipsBar_->hide();
        return;
    }
    ensureChipsBar();
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    for (int i = 0; i < int(entries_.size()); ++i) {
        const MeasurementEntry& entry = entries_[i];
        const bool chosen = selected_ == i;
        auto* chip = Gtk::make_managed<Gtk::Button>();
        chip->set_name("image_measurement_chip_" + std::to_string(i));
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* name = Gtk::make_managed<Gtk::Label>(entry.displayName());
        name->set_name("image_measurement_chip_name");
        name->set_use_markup(false);
        setLabelStyle(*name, 12, PANGO_WEIGHT_MEDIUM, chosen ? scheme.onPrimary : scheme.onSurface);
        row->pack_start(*name, false, false);
        if (!entry.valueText.empty()) {
            auto* value = Gtk::make_managed<Gtk::Label>(entry.valueText);
            value->set_name("image_measurement_chip_value");
            value->set_use_markup(false);
            setLabelStyle(*value, 11, PANGO_WEIGHT_NORMAL, chosen ? scheme.onPrimary : scheme.onSurfaceVariant);
            row->pack_start(*value, false, false);
        }
        chip->add(*row);
        chip->signal_clicked().connect([this, i] { selectEntry(i); });
        auto press = Gtk::GestureLongPress::create(*chip);
        press->set_propagation_phase(Gtk::PHASE_CAPTURE);
        press->signal_pressed().connect([this, i, weak = Glib::RefPtr<Gtk::GestureLongPress>(press)](double, double) {
            // The click that ends a long press is no tap.
            if (weak) weak->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            Glib::signal_idle().connect_once([this, i, alive = std::weak_ptr<int>(alive_)] {
                if (!alive.expired()) showRenameDialog(i);
            });
        });
        chipGestures_.push_back(press);
        chips_->pack_start(*chip, false, false);
    }
    chips_->show_all();
    chipsBar_->show_all();
    chipsBar_->show();
    styleChips();
}

void ImageMeasurementView::styleChips() {
    if (!chips_) return;
    // The selected chip is filled in the primary colour, the others outlined.
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    int i = 0;
    for (Gtk::Widget* child : chips_->get_children()) {
        const bool chosen = selected_ == i++;
        auto context = child->get_style_context();
        if (chosen) context->add_class("suggested-action");
        else context->remove_class("suggested-action");
        if (auto* chip = dynamic_cast<Gtk::Bin*>(child)) {
            if (auto* row = dynamic_cast<Gtk::Box*>(chip->get_child())) {
                bool first = true;
                for (Gtk::Widget* part : row->get_children()) {
                    if (auto* label = dynamic_cast<Gtk::Label*>(part)) {
                        setLabelStyle(*label, first ? 12 : 11, first ? PANGO_WEIGHT_MEDIUM : PANGO_WEIGHT_NORMAL,
                                      chosen ? scheme.onPrimary : (first ? scheme.onSurface : scheme.onSurfaceVariant));
                    }
                    first = false;
                }
            }
        }
    }
}

void ImageMeasurementView::update(ImageMeasurementViewInputs inputs) {
    if (inputs_.key && inputs_.key != inputs.key && inputs_.key->view_ == this) inputs_.key->view_ = nullptr;
    const std::string marksBefore = marksSourceOf(inputs_);
    inputs_ = std::move(inputs);
    if (inputs_.key) inputs_.key->view_ = this;
    showInputs();
    rebuildMeasurementEntries();
    refreshToolbar();
    // An opener that gives the page or photo after opening gets its saved marks
    // then; another page or photo replaces those of the last.
    const std::string marksNow = marksSourceOf(inputs_);
    if (marksNow != marksBefore && !marksNow.empty()) requestLoad(!marksBefore.empty());
}

void ImageMeasurementView::showInputs() {
    const bool sameSource = inputs_.imageBytes == shownBytes_ &&
                            (inputs_.imageBytes || imageGeneration_ > 0) &&
                            (inputs_.image ? inputs_.image->id : std::string()) == shownImageId_;
    if (sameSource) return;
    shownBytes_ = inputs_.imageBytes;
    shownImageId_ = inputs_.image ? inputs_.image->id : std::string();
    spawn(resolveImage());
}

engine::Future<void> ImageMeasurementView::resolveImage() {
    const std::uint64_t generation = ++imageGeneration_;
    levels_.reset();
    frame_.reset();
    decodeError_.reset();
    error_->hide();
    std::shared_ptr<const vondi::Bytes> bytes = inputs_.imageBytes;
    if ((!bytes || bytes->empty()) && inputs_.image && inputs_.image->image) {
        // A failed download is a picture that cannot be shown.
        std::string failure;
        try {
            vondi::Bytes raw = co_await inputs_.image->image->getBinary();
            bytes = std::make_shared<const vondi::Bytes>(std::move(raw));
        } catch (...) {
            failure = vondi::errorText(std::current_exception());
        }
        if (generation != imageGeneration_) co_return;
        if (!failure.empty()) {
            failImage(failure);
            co_return;
        }
    }
    if (!bytes || bytes->empty()) co_return;
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // The size from the header alone: the measurements use it at once.
    const std::optional<std::pair<int, int>> declared = vondi::image_codec::declaredImageSize(view);
    if (!declared) {
        failImage("The image format is not supported");
        co_return;
    }
    if (std::int64_t(declared->first) * declared->second > engine::ui::kMaxImagePixels) {
        failImage(engine::ui::ImageTooLargeError(declared->first, declared->second).what());
        co_return;
    }
    imageSize_ = vondi::MarkSize{double(declared->first), double(declared->second)};
    rebuildMeasurementEntries();
    refreshOverlay();
    std::shared_ptr<PictureLevels> decoded;
    std::string failure;
    try {
        // Decoded, turned into surfaces and halved off the main loop. The
        // levels come back owned: a view gone before the worker ends drops them.
        decoded = co_await engine::runOnWorker([bytes, shape = canvasShape_,
                                                natural = *imageSize_]() -> std::shared_ptr<PictureLevels> {
            engine::ui::DecodedImage image = engine::ui::decodeImage(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                [](int width, int height) {
                    const double factor = std::min(1.0, double(kDecodeSide) / std::max(1, std::max(width, height)));
                    return std::pair<int, int>(std::max(1, int(width * factor)), std::max(1, int(height * factor)));
                });
            auto levels = std::make_shared<PictureLevels>();
            levels->levels = pictureLevelsOf(image.pixbuf());
            if (levels->levels.empty()) throw engine::ui::ImageDecodeError("the image could not be decoded: out of memory");
            levels->width = image.width();
            levels->height = image.height();
            if (!levels->levels.front()) levels->source = std::make_shared<engine::ui::DecodedImage>(image);
            // The canvas is laid out by now, mostly: the first frame is drawn here too.
            std::optional<vondi::MarkSize> canvas;
            double w = 0, h = 0;
            int factor = 1;
            cairo_matrix_t matrix;
            {
                std::lock_guard lock(shape->mutex);
                canvas = shape->canvas;
                w = shape->width;
                h = shape->height;
                factor = shape->factor;
                matrix = shape->matrix;
            }
            if (canvas && w > 0 && h > 0) {
                const vondi::MarkRect fitted = vondi::computeFittedImageRect(natural, *canvas);
                if (fitted.right > fitted.left && fitted.bottom > fitted.top) {
                    bool coarser = false;
                    if (cairo_surface_t* frame = renderedPictureFrame(levels->levels, levels->width, levels->height, matrix, fitted, w,
                                                                      h, factor, &coarser)) {
                        const Cairo::Matrix m(matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0);
                        levels->first = std::make_shared<PictureFrame>(frameKey(m, fitted, w, h, factor),
                                                                       levels.get(), frame, coarser);
                    }
                }
            }
            return levels;
        });
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (generation != imageGeneration_) co_return;
    if (!decoded) {
        failImage(failure);
        co_return;
    }
    levels_ = std::move(decoded);
    frame_.reset();
    picture_->queue_draw();
    if (levels_->source) spawn(completeFullLevel(levels_));
}

engine::Future<void> ImageMeasurementView::completeFullLevel(std::shared_ptr<PictureLevels> levels) {
    // The worker holds the decoded pixels and lets them go itself, and drops
    // a surface nobody waits for: freeing tens of megabytes is no frame's work.
    std::shared_ptr<engine::ui::DecodedImage> source = std::exchange(levels->source, nullptr);
    std::weak_ptr<PictureLevels> waiting = levels;
    levels.reset();
    std::shared_ptr<void> full = co_await engine::runOnWorker([source = std::move(source),
                                                              waiting]() mutable -> std::shared_ptr<void> {
        cairo_surface_t* surface = fullPictureSurface(source->pixbuf());
        source.reset();
        if (surface && waiting.expired()) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
        if (!surface) return nullptr;
        return std::shared_ptr<void>(surface, [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); });
    });
    levels = waiting.lock();
    // Out of memory leaves the halvings to zoom into.
    if (!levels || levels_ != levels || !full) co_return;
    levels->levels.front() = cairo_surface_reference(static_cast<cairo_surface_t*>(full.get()));
    if (levels->first && levels->first->coarser) levels->first.reset();
    if (frame_ && frame_->coarser) {
        frame_.reset();
        picture_->queue_draw();
    }
}

void ImageMeasurementView::failImage(const std::string& error) {
    decodeError_ = error;
    // A picture that fails after its header has no size: nothing is measured on it.
    if (imageSize_) {
        imageSize_.reset();
        rebuildMeasurementEntries();
        refreshOverlay();
    }
    vondi::logError("Failed to resolve image size: " + error);
    error_->set_text("The image cannot be shown");
    error_->show();
    // Shown once the view is in a window, when it fails before.
    pendingToast_ = "Failed to load image details: " + error;
    if (get_toplevel() && get_toplevel()->get_is_toplevel()) showPendingToast();
    picture_->queue_draw();
}

std::optional<vondi::MarkSize> ImageMeasurementView::decodedSize() const {
    if (!levels_) return std::nullopt;
    return vondi::MarkSize{double(levels_->width), double(levels_->height)};
}

std::optional<vondi::MarkRect> ImageMeasurementView::fittedRect() const {
    if (!imageSize_ || !canvasSize_) return std::nullopt;
    return vondi::computeFittedImageRect(*imageSize_, *canvasSize_);
}

bool ImageMeasurementView::drawImage(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const double w = picture_->get_allocated_width(), h = picture_->get_allocated_height();
    if (w <= 0 || h <= 0) return false;
    if (!levels_ || !imageSize_) {
        // A large picture icon while loading, a broken one in the error colour on failure.
        cr->set_source_rgba(decodeError_ ? ((scheme.error >> 16) & 0xFF) / 255.0 : 0.6, decodeError_ ? ((scheme.error >> 8) & 0xFF) / 255.0 : 0.6,
                            decodeError_ ? (scheme.error & 0xFF) / 255.0 : 0.6, 1);
        cr->set_line_width(3);
        cr->rectangle(w / 2 - 24, h / 2 - 18, 48, 36);
        if (decodeError_) {
            cr->move_to(w / 2 - 24, h / 2 + 18);
            cr->line_to(w / 2 + 24, h / 2 - 18);
        }
        cr->stroke();
        return true;
    }
    const vondi::MarkRect fitted = *fittedRect();
    if (fitted.right - fitted.left <= 0 || fitted.bottom - fitted.top <= 0) return false;
    const int factor = std::max(1, picture_->get_scale_factor());
    const FrameKey key = frameKey(matrix_, fitted, w, h, factor);
    if (!frame_ || frame_->levels != levels_.get() || frame_->key != key) {
        if (levels_->first && levels_->first->key == key) {
            frame_ = levels_->first;
        } else {
            cairo_matrix_t matrix = matrix_;
            bool coarser = false;
            cairo_surface_t* surface =
                renderedPictureFrame(levels_->levels, levels_->width, levels_->height, matrix, fitted, w, h, factor,
                                     &coarser);
            if (!surface) return false;
            frame_ = std::make_shared<PictureFrame>(key, levels_.get(), surface, coarser);
        }
        levels_->first.reset();
    }
    cairo_set_source_surface(cr->cobj(), frame_->surface, 0, 0);
    cr->paint();
    return true;
}

ImageMeasurementView::FrameKey ImageMeasurementView::frameKey(const Cairo::Matrix& m, const vondi::MarkRect& fitted,
                                                              double w, double h, int factor) {
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, fitted.left, fitted.top, fitted.right, fitted.bottom, w, h, double(factor)};
}

void ImageMeasurementView::publishCanvasShape() {
    std::lock_guard lock(canvasShape_->mutex);
    canvasShape_->canvas = canvasSize_;
    canvasShape_->width = picture_->get_allocated_width();
    canvasShape_->height = picture_->get_allocated_height();
    canvasShape_->factor = std::max(1, picture_->get_scale_factor());
    canvasShape_->matrix = matrix_;
}

// Zoom.

double ImageMeasurementView::currentScale() const { return std::hypot(matrix_.xx, matrix_.yx); }

void ImageMeasurementView::setZoomMatrix(const Cairo::Matrix& matrix) {
    matrix_ = matrix;
    applyTransform();
}

void ImageMeasurementView::zoomStep(double factor) {
    const double cx = canvasSize_ ? canvasSize_->width / 2 : 0;
    const double cy = canvasSize_ ? canvasSize_->height / 2 : 0;
    matrix_.translate(cx, cy);
    matrix_.scale(factor, factor);
    matrix_.translate(-cx, -cy);
    applyTransform();
}

void ImageMeasurementView::zoomIn() {
    if (currentScale() >= kMaxZoom) return;
    zoomStep(1.25);
}

void ImageMeasurementView::zoomOut() {
    if (currentScale() <= kMinZoom) return;
    zoomStep(0.8);
}

void ImageMeasurementView::resetZoom() {
    matrix_ = Cairo::identity_matrix();
    applyTransform();
}

void ImageMeasurementView::zoomBy(double factor, double x, double y) {
    const double scale = currentScale();
    if (!(scale > 0) || !(factor > 0)) return;
    const double target = std::clamp(scale * factor, kMinZoom, kMaxZoom);
    Cairo::Matrix about = Cairo::translation_matrix(x, y);
    about.scale(target / scale, target / scale);
    about.translate(-x, -y);
    matrix_ = matrix_ * about;
    applyTransform();
}

void ImageMeasurementView::applyTransform() {
    const vondi::painter::CanvasTransform transform{matrix_.xx, matrix_.x0, matrix_.y0};
    painter_->setTransform(transform);
    overlay_->setTransform(transform);
    publishCanvasShape();
    picture_->queue_draw();
}

vondi::CanvasPoint ImageMeasurementView::toCanvas(double x, double y) const {
    Cairo::Matrix inverse = matrix_;
    inverse.invert();
    inverse.transform_point(x, y);
    return {x, y};
}

// Canvas size and taps.

void ImageMeasurementView::handleSizeChanged(vondi::MarkSize size) {
    if (canvasSize_ && canvasSize_->width == size.width && canvasSize_->height == size.height) return;
    if (canvasSize_ && imageSize_) {
        const vondi::MarkSize old = *canvasSize_;
        auto& painter = *tools_->painterController;
        // The marks keep their names: the same drawables, in order, under new stamps.
        // Moved in place, outside the history: undo takes back edits, not a resize.
        const std::vector<std::uint64_t> before = painter.stamps();
        std::vector<Drawable> moved =
            vondi::MeasurementScalingHelper::scaleDrawables(painter.drawables(), *imageSize_, old, size);
        for (std::size_t i = 0; i < moved.size(); ++i) painter.replaceDrawable(i, std::move(moved[i]));
        const std::vector<std::uint64_t>& after = painter.stamps();
        std::map<std::uint64_t, std::string> names;
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
            auto found = drawableNames_.find(before[i]);
            if (found != drawableNames_.end()) names[after[i]] = found->second;
        }
        drawableNames_ = std::move(names);
        const vondi::MarkRect from = vondi::computeFittedImageRect(*imageSize_, old);
        const vondi::MarkRect to = vondi::computeFittedImageRect(*imageSize_, size);
        const double fw = from.right - from.left, fh = from.bottom - from.top;
        auto map = [&](Offset p) {
            if (fw <= 0 || fh <= 0) return p;
            return Offset{to.left + (p.x - from.left) * (to.right - to.left) / fw,
                          to.top + (p.y - from.top) * (to.bottom - to.top) / fh};
        };
        std::map<std::vector<std::pair<double, double>>, std::string> polygonNames;
        for (auto& polygon : tools_->completedPolygons) {
            auto found = polygonNames_.find(polygonKey(polygon));
            for (Offset& p : polygon) p = map(p);
            if (found != polygonNames_.end()) polygonNames[polygonKey(polygon)] = found->second;
        }
        polygonNames_ = std::move(polygonNames);
        for (Offset& p : tools_->polygonPoints) p = map(p);
    }
    canvasSize_ = size;
    rebuildMeasurementEntries();
}

void ImageMeasurementView::onCanvasPressed(double x, double y) {
    const vondi::CanvasPoint at = toCanvas(x, y);
    if (tools_->currentTool == measurement_tool::select) {
        if (auto target = overlay_->hitTestMeasurement(at)) onLabelTapped(*target, {x, y});
        return;
    }
    // Only the tap that closes a polygon is an edit; a vertex is not yet a mark.
    const bool wasDrawing = tools_->isDrawingPolygon;
    tools_->handleTapDown({at.x, at.y});
    if (wasDrawing && !tools_->isDrawingPolygon) {
        rebuildMeasurementEntries();
        scheduleSave();
    }
}

// Entries.

bool ImageMeasurementView::canComputeMeasurements() const {
    return inputs_.scaleDenominator && inputs_.paperFormat && imageSize_ && canvasSize_;
}

std::string ImageMeasurementView::lineSummary(const LineDrawable& line) const {
    if (!canComputeMeasurements()) return {};
    const double mm = vondi::pixelsToMM(*imageSize_, inputs_.paperFormat, *canvasSize_, line.length * line.scale,
                                        *inputs_.scaleDenominator);
    return vondi::formatMeasurement(mm, inputs_.unitSystem);
}

std::string ImageMeasurementView::rectangleSummary(const RectangleDrawable& rectangle) const {
    if (!canComputeMeasurements()) return {};
    const double w = vondi::pixelsToMM(*imageSize_, inputs_.paperFormat, *canvasSize_,
                                       std::abs(rectangle.size.width * rectangle.scale), *inputs_.scaleDenominator);
    const double h = vondi::pixelsToMM(*imageSize_, inputs_.paperFormat, *canvasSize_,
                                       std::abs(rectangle.size.height * rectangle.scale), *inputs_.scaleDenominator);
    return vondi::formatMeasurement(w, inputs_.unitSystem) + " x " + vondi::formatMeasurement(h, inputs_.unitSystem) +
           " = " + vondi::formatArea(w * h, inputs_.unitSystem);
}

std::string ImageMeasurementView::areaSummary(const std::vector<Offset>& points) const {
    if (!canComputeMeasurements() || points.size() <= 2) return {};
    // mm per canvas pixel, squared: 0 for a paper format missing from the table.
    const double perPixel =
        vondi::pixelsToMM(*imageSize_, inputs_.paperFormat, *canvasSize_, 1.0, *inputs_.scaleDenominator);
    return vondi::formatArea(shoelace(points) * perPixel * perPixel, inputs_.unitSystem);
}

void ImageMeasurementView::rebuildMeasurementEntries() {
    const auto& painter = *tools_->painterController;
    const auto& drawables = painter.drawables();
    const auto& stamps = painter.stamps();
    std::vector<MeasurementEntry> next;
    std::vector<std::size_t> closedPaths;
    int lines = 0, rectangles = 0, areas = 0;
    auto nameOf = [&](std::size_t index) -> std::optional<std::string> {
        if (index >= stamps.size()) return std::nullopt;
        auto found = drawableNames_.find(stamps[index]);
        if (found == drawableNames_.end()) return std::nullopt;
        return found->second;
    };
    for (std::size_t i = 0; i < drawables.size(); ++i) {
        if (tools_->polygonEdgeIndices.count(i)) continue;
        const Drawable& drawable = drawables[i];
        MeasurementEntry entry;
        entry.drawableIndex = int(i);
        if (const auto* line = std::get_if<LineDrawable>(&drawable)) {
            entry.kind = "line";
            entry.defaultName = "Line " + std::to_string(++lines);
            entry.valueText = lineSummary(*line);
        } else if (const auto* rectangle = std::get_if<RectangleDrawable>(&drawable)) {
            entry.kind = "rectangle";
            entry.defaultName = "Rectangle " + std::to_string(++rectangles);
            entry.valueText = rectangleSummary(*rectangle);
        } else if (const auto* stroke = std::get_if<FreeStyleDrawable>(&drawable); stroke && stroke->path.size() > 2) {
            if (isLoadedOutline(*stroke)) {
                closedPaths.push_back(i);
                continue;
            }
            if (gap(stroke->path.front(), stroke->path.back()) > vondi::kClosedStrokeGap) continue;
            entry.kind = "freeform";
            entry.defaultName = "Freeform " + std::to_string(++areas);
            entry.valueText = areaSummary(stroke->path);
        } else {
            continue;
        }
        entry.customName = nameOf(i);
        next.push_back(std::move(entry));
    }
    for (std::size_t j = 0; j < tools_->completedPolygons.size(); ++j) {
        const auto& polygon = tools_->completedPolygons[j];
        MeasurementEntry entry;
        entry.kind = "polygon";
        entry.polygonIndex = int(j);
        entry.defaultName = "Polygon " + std::to_string(++areas);
        if (!polygon.empty()) {
            for (std::size_t path : closedPaths) {
                const auto& stroke = std::get<FreeStyleDrawable>(drawables[path]);
                if (gap(stroke.path.front(), polygon.front()) < 2) {
                    entry.drawableIndex = int(path);
                    break;
                }
            }
        }
        entry.valueText = areaSummary(polygon);
        auto found = polygonNames_.find(polygonKey(polygon));
        if (found != polygonNames_.end()) entry.customName = found->second;
        else if (entry.drawableIndex >= 0) entry.customName = nameOf(std::size_t(entry.drawableIndex));
        next.push_back(std::move(entry));
    }
    entries_ = std::move(next);
    if (selected_ && *selected_ >= int(entries_.size())) selected_.reset();
    refreshOverlay();
    refreshChips();
}

void ImageMeasurementView::selectEntry(std::optional<int> index) {
    selected_ = index && *index >= 0 && *index < int(entries_.size()) ? index : std::nullopt;
    refreshOverlay();
    refreshChips();
}

void ImageMeasurementView::setCustomName(const MeasurementEntry& entry, const std::string& name) {
    if (entry.polygonIndex && *entry.polygonIndex < int(tools_->completedPolygons.size())) {
        polygonNames_[polygonKey(tools_->completedPolygons[*entry.polygonIndex])] = name;
        return;
    }
    const auto& stamps = tools_->painterController->stamps();
    if (entry.drawableIndex >= 0 && entry.drawableIndex < int(stamps.size())) drawableNames_[stamps[entry.drawableIndex]] = name;
}

void ImageMeasurementView::onLabelTapped(const vondi::LabelHitTarget& target, vondi::CanvasPoint at) {
    int found = -1;
    for (int i = 0; i < int(entries_.size()); ++i) {
        const MeasurementEntry& entry = entries_[i];
        if ((target.polygonIndex && entry.polygonIndex == target.polygonIndex) ||
            (target.drawableIndex >= 0 && entry.drawableIndex == target.drawableIndex)) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    selectEntry(found);
    menuAnchor_->set_margin_start(std::max(0, int(at.x)));
    menuAnchor_->set_margin_top(std::max(0, int(at.y)));
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto row = [&](const char* icon, const std::string& text, std::optional<vondi::Argb> color) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        box->set_size_request(-1, 48);
        Gtk::Widget* glyph = measurementToolIcon(icon, 20);
        if (color) vondi::setOwnStylesheet(*glyph, "tint", "* { color: " + vondi::cssColor(*color) + "; }");
        box->pack_start(*glyph, false, false);
        Gtk::Label* label = measurementPlainLabel(text);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(32);
        box->pack_start(*label, false, false);
        return box;
    };
    const std::string name = entries_[found].displayName();
    menu_->open(*menuAnchor_, "image_measurement_label_menu",
                {{.name = "image_measurement_rename", .child = row("edit", "Rename \"" + name + "\"", std::nullopt),
                  .choose = [this, found] { showRenameDialog(found); }},
                 {.name = "image_measurement_delete", .child = row("delete", "Delete", scheme.error),
                  .choose = [this, found] { onMeasurementDeleted(found); }}});
}

void ImageMeasurementView::showRenameDialog(int index) {
    if (index < 0 || index >= int(entries_.size())) return;
    const MeasurementEntry entry = entries_[index];
    // The name goes to the mark the dialog was opened for, wherever a reload
    // or delete meanwhile put it; to none when it is gone.
    auto markOf = [this](const MeasurementEntry& e) {
        const auto& stamps = tools_->painterController->stamps();
        std::pair<std::uint64_t, std::vector<std::pair<double, double>>> mark{0, {}};
        if (e.polygonIndex && *e.polygonIndex < int(tools_->completedPolygons.size()))
            mark.second = polygonKey(tools_->completedPolygons[*e.polygonIndex]);
        else if (e.drawableIndex >= 0 && e.drawableIndex < int(stamps.size()))
            mark.first = stamps[e.drawableIndex];
        return mark;
    };
    spawn([](ImageMeasurementView* self, auto markOf, MeasurementEntry entry) -> engine::Future<void> {
        const auto mark = markOf(entry);
        std::optional<std::string> name = co_await showRenameMeasurementDialog(*self, entry.displayName(), entry.defaultName);
        if (!name || name->empty()) co_return;
        for (int i = 0; i < int(self->entries_.size()); ++i) {
            if (markOf(self->entries_[i]) != mark) continue;
            self->onMeasurementRenamed(i, *name);
            co_return;
        }
    }(this, markOf, entry));
}

void ImageMeasurementView::onMeasurementRenamed(int index, const std::string& name) {
    if (index < 0 || index >= int(entries_.size())) return;
    setCustomName(entries_[index], name);
    entries_[index].customName = name;
    refreshOverlay();
    refreshChips();
    scheduleSave();
}

void ImageMeasurementView::onMeasurementDeleted(int index) {
    if (index < 0 || index >= int(entries_.size())) return;
    const MeasurementEntry entry = entries_[index];
    auto& painter = *tools_->painterController;
    if (entry.polygonIndex) {
        const int p = *entry.polygonIndex;
        // A loaded polygon's outline first, then the polygon with its side lines.
        if (entry.drawableIndex >= 0 && entry.drawableIndex < int(painter.drawables().size()))
            tools_->removeDrawableByRef(std::size_t(entry.drawableIndex));
        if (p >= 0 && p < int(tools_->completedPolygons.size())) {
            polygonNames_.erase(polygonKey(tools_->completedPolygons[p]));
            tools_->removePolygonAt(std::size_t(p));
        }
    } else if (entry.drawableIndex >= 0 && entry.drawableIndex < int(painter.drawables().size())) {
        tools_->removeDrawableByRef(std::size_t(entry.drawableIndex));
    }
    selected_.reset();
    rebuildMeasurementEntries();
    scheduleSave();
}

void ImageMeasurementView::clearAnnotations() {
    tools_->clearDrawables();
    entries_.clear();
    selected_.reset();
    drawableNames_.clear();
    polygonNames_.clear();
    refreshOverlay();
    refreshChips();
    scheduleSave();
}

void ImageMeasurementView::undoAndSave() {
    tools_->undoLastAnnotation();
    rebuildMeasurementEntries();
    scheduleSave();
}

void ImageMeasurementView::redoAndSave() {
    tools_->redoAnnotation();
    rebuildMeasurementEntries();
    scheduleSave();
}

// Saving, one second after the last edit.

const std::optional<std::string>& ImageMeasurementView::resultId() const { return saver_->resultId; }
bool ImageMeasurementView::historyLoaded() const { return saver_->historyLoaded; }
const std::vector<vondi::HeldMark>& ImageMeasurementView::heldMarks() const { return saver_->heldMarks; }

void ImageMeasurementView::scheduleSave() {
    ++scheduledSaves_;
    saveTimer_.start(std::chrono::duration_cast<engine::Duration>(kSaveDelay), [this] { spawn(persistDrawables()); });
}

void ImageMeasurementView::holdSaves(bool held) {
    savesHeld_ = held;
    if (!held && saveRelease_) {
        auto release = std::exchange(saveRelease_, std::nullopt);
        release->complete();
    }
}

std::optional<ImageMarkSave> ImageMeasurementView::takeMarkSave() const {
    if (!imageSize_ || !canvasSize_ || (!inputs_.image && !inputs_.page)) return std::nullopt;
    ImageMarkSave job;
    job.marks = marksOfCanvas({tools_->painterController->drawables(), tools_->polygonEdgeIndices,
                               tools_->completedPolygons, tools_->selectedColor},
                              imageSize_, canvasSize_);
    for (const MeasurementEntry& entry : entries_)
        if (entry.customName) job.customNames[entry.defaultName] = *entry.customName;
    job.imageSize = *imageSize_;
    job.paperFormat = inputs_.paperFormat;
    job.scaleDenominator = inputs_.scaleDenominator;
    job.unitSystem = inputs_.unitSystem;
    if (inputs_.page) job.pageId = inputs_.page->id;
    else job.imageId = inputs_.image->id;
    return job;
}

engine::Future<void> ImageMeasurementView::persistDrawables() {
    saveTimer_.cancel();
    while (saveInFlight_) co_await saveDone_->future();
    saveInFlight_ = true;
    saveDone_ = engine::Completer<void>();
    ++persistedSaves_;
    if (savesHeld_) {
        saveRelease_ = engine::Completer<void>();
        co_await saveRelease_->future();
    }
    try {
        // The canvas as it is now, after the save before it ended.
        if (std::optional<ImageMarkSave> job = takeMarkSave()) {
            // On the application's tasks: closing the view does not cut the requests off.
            co_await engine::outlivingTheCaller(saver_->save(read(vondi::httpClientProvider.future()), std::move(*job)));
        }
    } catch (...) {
        vondi::logError("Error persisting measurements: " + vondi::errorText(std::current_exception()));
    }
    saveInFlight_ = false;
    auto done = std::exchange(saveDone_, std::nullopt);
    if (done) done->complete();
}

// Loading saved marks.

void ImageMeasurementView::refresh() {
    ++refreshes_;
    requestLoad(true);
}

void ImageMeasurementView::requestLoad(bool force) {
    if (loading_) {
        // A reload asked for while one runs runs once more after it.
        reloadAgain_ = reloadAgain_ || force;
        return;
    }
    spawn(loadHistoricalMeasurements(force));
}

std::optional<std::string> ImageMeasurementView::photoId() const {
    if (inputs_.image) return inputs_.image->id;
    return std::nullopt;
}

engine::Future<std::vector<vondi::ImageMeasurementResultPtr>> ImageMeasurementView::fetchResults(bool forceRefresh) {
    if (inputs_.page) {
        std::vector<vondi::ImageMeasurementResultPtr> results = inputs_.page->imageMeasurementResults;
        if (!results.empty() && !forceRefresh) co_return results;
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        vondi::PDFPagePtr page = co_await PdfPagesApi(http).getById(inputs_.page->id);
        if (!page) co_return std::vector<vondi::ImageMeasurementResultPtr>{};
        co_return page->imageMeasurementResults;
    }
    if (auto id = photoId()) {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        co_return co_await ImageMeasurementResultsApi(http).listForAssessmentImage(*id);
    }
    co_return std::vector<vondi::ImageMeasurementResultPtr>{};
}

engine::Future<bool> ImageMeasurementView::waitForImageSize() {
    // The canvas too: marks are placed in it.
    for (int poll = 0; poll < kSizePolls && !(imageSize_ && canvasSize_); ++poll)
        co_await engine::delay(std::chrono::duration_cast<engine::Duration>(kSizePoll));
    co_return imageSize_.has_value();
}

engine::Future<void> ImageMeasurementView::loadHistoricalMeasurements(bool forceRefresh) {
    loading_ = true;
    const bool replace = forceRefresh && saver_->historyLoaded;
    std::string failure;
    try {
        std::vector<vondi::ImageMeasurementResultPtr> results;
        for (;;) {
            // An edit not yet saved goes first, and a save in flight ends, so
            // the server's marks are the latest and nothing is sent twice; an
            // edit made while waiting is saved in its turn.
            while (replace && (saveTimer_.isActive() || saveInFlight_)) {
                if (saveTimer_.isActive()) co_await persistDrawables();
                else co_await saveDone_->future();
            }
            const int savesBefore = scheduledSaves_;
            results = co_await fetchResults(forceRefresh);
            // An edit made while the marks were on their way is not in them:
            // it is saved and the marks fetched again, never dropped.
            if (!replace || scheduledSaves_ == savesBefore) break;
        }
        std::vector<vondi::AnnotationPtr> marks;
        if (!results.empty()) {
            saver_->resultId = results.front()->id;
            for (const auto& result : results) {
                if (!result) continue;
                for (const auto& mark : result->annotations)
                    if (mark && mark->source.value_or("") != "file_index") marks.push_back(mark);
            }
        }
        if (!marks.empty() || replace) {
            if (!co_await waitForImageSize() || !canvasSize_) {
                loading_ = false;
                if (std::exchange(reloadAgain_, false)) requestLoad(true);
                co_return;
            }
            const vondi::MarkSize image = *imageSize_;
            std::vector<Drawable> drawables = vondi::MeasurementAnnotationConverter::annotationsToDrawables(marks, image);
            drawables = vondi::MeasurementScalingHelper::scaleDrawables(drawables, image, image, *canvasSize_);
            const vondi::MarkRect rect = vondi::computeFittedImageRect(image, *canvasSize_);
            std::vector<std::vector<Offset>> polygons;
            for (const auto& mark : marks) {
                const auto* freeform = dynamic_cast<const vondi::FreeformAnnotation*>(mark.get());
                if (!freeform || freeform->points.size() < 3) continue;
                const vondi::Json* type = freeform->metadata.is_object() ? freeform->metadata.findMember("type") : nullptr;
                const bool polygon = type && type->is_string() && type->get<std::string>() == "polygon";
                if (!freeform->isClosed && !polygon) continue;
                std::vector<Offset> points;
                for (const auto& p : freeform->points)
                    points.push_back({p.x * (rect.right - rect.left) + rect.left, p.y * (rect.bottom - rect.top) + rect.top});
                polygons.push_back(std::move(points));
            }
            auto& painter = *tools_->painterController;
            if (replace) {
                // The server's marks take the place of what was shown; the history goes with it.
                painter.setDrawables(std::move(drawables));
                tools_->completedPolygons = std::move(polygons);
                tools_->polygonEdgeIndices.clear();
                drawableNames_.clear();
                polygonNames_.clear();
                selected_.reset();
            } else {
                painter.addDrawables(std::move(drawables));
                for (auto& polygon : polygons) tools_->completedPolygons.push_back(std::move(polygon));
            }
            saver_->heldMarks = heldMarksOfLoaded(marks, image, inputs_.paperFormat, inputs_.scaleDenominator,
                                                  inputs_.unitSystem);
            vondi::logInfo("Loaded " + std::to_string(painter.drawables().size()) + " drawables, " +
                           std::to_string(tools_->completedPolygons.size()) + " polygons from result id=" +
                           saver_->resultId.value_or(""));
            rebuildMeasurementEntries();
            restoreCustomNames(marks);
            if (std::optional<ImageMarkSave> shown = takeMarkSave()) adoptShownFingerprints(saver_->heldMarks, *shown);
        }
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (!failure.empty()) vondi::logError("Error loading historical measurements: " + failure);
    saver_->historyLoaded = true;
    loading_ = false;
    if (std::exchange(reloadAgain_, false)) requestLoad(true);
}

void ImageMeasurementView::restoreCustomNames(const std::vector<vondi::AnnotationPtr>& marks) {
    if (marks.empty() || entries_.empty()) return;
    for (std::size_t i = 0; i < entries_.size() && i < marks.size(); ++i) {
        const std::string label = marks[i]->label.value_or("");
        if (label.empty() || label == entries_[i].defaultName) continue;
        setCustomName(entries_[i], label);
        entries_[i].customName = label;
    }
    refreshOverlay();
    refreshChips();
}

// Marks for the opener and the chat.

std::optional<ImageDrawablesSnapshot> ImageMeasurementView::getCurrentDrawables() const {
    const auto rect = fittedRect();
    if (!rect) return std::nullopt;
    return ImageDrawablesSnapshot{tools_->painterController->drawables(),
                                  {imageSize_->width, imageSize_->height},
                                  {rect->left, rect->top},
                                  {rect->right - rect->left, rect->bottom - rect->top}};
}

std::optional<std::vector<vondi::Json>> ImageMeasurementView::getAnnotationsForChat() const {
    if (!fittedRect()) return std::nullopt;
    const std::vector<vondi::AnnotationPtr> marks =
        marksOfCanvas({tools_->painterController->drawables(), tools_->polygonEdgeIndices, tools_->completedPolygons,
                       tools_->selectedColor},
                      imageSize_, canvasSize_);
    if (marks.empty()) return std::nullopt;
    std::vector<vondi::Json> out;
    for (const auto& mark : marks) out.push_back(mark->toJson());
    return out;
}

// The agent.

std::string imageMeasurementScaleReference(const std::optional<double>& denominator, const std::optional<std::string>& paper) {
    if (!denominator || !paper) return {};
    return "1:" + vondi::formatScaleDenominator(*denominator) + " " + *paper;
}

engine::Future<void> ImageMeasurementView::triggerAIMeasurement() {
    if (!inputs_.image) co_return;
    const std::string imageId = inputs_.image->id;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    auto* title = Gtk::manage(new Gtk::Label("Measure with AI"));
    title->set_name("ai_measure_title");
    title->set_xalign(0);
    setLabelStyle(*title, 20, PANGO_WEIGHT_BOLD, scheme.onSurface);
    card->pack_start(*title, false, false);
    auto* text = Gtk::manage(new Gtk::Label("The AI will analyze this image and detect measurements. Results will "
                                            "appear in the measurement overlay."));
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_max_width_chars(50);
    card->pack_start(*text, false, false);
    auto field = [&](const char* name, const char* label, const char* hint) {
        auto* caption = Gtk::manage(new Gtk::Label(label));
        caption->set_xalign(0);
        setLabelStyle(*caption, 12, PANGO_WEIGHT_MEDIUM, scheme.onSurfaceVariant);
        card->pack_start(*caption, false, false);
        auto* entry = Gtk::manage(new Gtk::Entry());
        entry->set_name(name);
        entry->set_placeholder_text(hint);
        card->pack_start(*entry, false, false);
        return entry;
    };
    Gtk::Entry* prompt = field("ai_measure_prompt", "What to measure (optional)", "e.g. room dimensions, wall height");
    Gtk::Entry* scale = field("ai_measure_scale", "Scale reference (optional)", "e.g. 1:100 A1");
    scale->set_text(imageMeasurementScaleReference(inputs_.scaleDenominator, inputs_.paperFormat));
    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("ai_measure_cancel");
    auto* analyze = Gtk::manage(new Gtk::Button("Analyze"));
    analyze->set_name("ai_measure_analyze");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*analyze, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(*this, *card, 16);
    using Answer = std::pair<std::string, std::string>;
    std::optional<Answer> answer = co_await openEntryDialog<Answer>(
        *this, *card, {.name = "ai_measure_dialog"}, [cancel, analyze, prompt, scale](EntryClose<Answer> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            analyze->signal_clicked().connect([close, prompt, scale] {
                close(Answer{std::string(vondi::trimWhitespace(std::string(prompt->get_text()))), std::string(vondi::trimWhitespace(std::string(scale->get_text())))});
            });
        });
    if (!answer) co_return;
    std::optional<vondi::Json> scaleReference;
    if (!answer->second.empty()) scaleReference = vondi::Json(answer->second);
    std::optional<std::string> userPrompt;
    if (!answer->first.empty()) userPrompt = answer->first;
    bool ok = false;
    std::string failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        co_await ImageMeasurementResultsApi(http).triggerMeasurementAnalysis(imageId, scaleReference, userPrompt);
        ok = true;
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (ok) {
        BuildContextExtensions::showSuccessToast(*this, "AI measurement analysis started. Results will appear shortly.");
        vondi::logInfo("AI measurement triggered for image " + imageId);
    } else {
        vondi::logError("Failed to trigger AI measurement: " + failure);
        BuildContextExtensions::showErrorToast(*this, "Failed to start AI measurement analysis");
    }
}

// Links of saved marks to line items.

engine::Future<void> ImageMeasurementView::showAnnotationLinks() {
    if (inputs_.assessmentId.empty()) co_return;
    if (saveTimer_.isActive()) co_await persistDrawables();
    std::vector<vondi::ImageMeasurementResultPtr> results;
    std::string failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        if (inputs_.page) {
            vondi::PDFPagePtr page = co_await PdfPagesApi(http).getById(inputs_.page->id);
            if (page) results = page->imageMeasurementResults;
        } else if (auto id = photoId()) {
            results = co_await ImageMeasurementResultsApi(http).listForAssessmentImage(*id);
        }
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (!failure.empty()) {
        vondi::logError("Failed to load measurement results for linking: " + failure);
        BuildContextExtensions::showErrorToast(*this, "Failed to load measurements");
        co_return;
    }
    std::vector<vondi::AnnotationPtr> marks;
    for (const auto& result : results) {
        if (!result) continue;
        for (const auto& mark : result->annotations)
            if (mark && mark->source.value_or("") != "file_index") marks.push_back(mark);
    }
    if (marks.empty()) {
        BuildContextExtensions::showInfoToast(*this, "No saved measurements to link yet");
        co_return;
    }
    const std::vector<vondi::LineItemPtr> noItems;
    const auto& lineItems = inputs_.image ? inputs_.image->lineItems : noItems;
    std::optional<std::string> source;
    if (!inputs_.title.empty()) source = inputs_.title;
    else if (inputs_.image && inputs_.image->name) source = inputs_.image->name;
    // One walk of the tree for every mark.
    const vondi::LinkedLineItemsIndex linked(lineItems);
    std::vector<SemanticAreaNamingContext> contexts;
    for (const auto& mark : marks) {
        contexts.push_back({.annotation = mark,
                            .linkedLineItems = linked.linkedTo(mark->id),
                            .sourceName = source,
                            .pageNumber = inputs_.pageNumber});
    }
    const std::map<std::string, std::string> names = semanticAreaNames(contexts);
    std::vector<PageAnnotationEntry> entries;
    for (const auto& mark : marks) {
        PageAnnotationEntry entry{.annotation = mark};
        if (auto found = names.find(mark->id); found != names.end()) entry.areaName = found->second;
        entries.push_back(std::move(entry));
    }
    co_await showPageAnnotationsDialog(inputs_.assessmentId, *this, std::move(entries), ref());
}

}  // namespace quillory
