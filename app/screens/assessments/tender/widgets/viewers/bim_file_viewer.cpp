#include "app/screens/assessments/tender/widgets/viewers/bim_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <map>
#include <cmath>

namespace quillory {

// The picture under the shared transformation: scale about the pointer with
// the wheel, drag to pan, held so 80 px of the picture stay in view.
class BimPicture : public Gtk::DrawingArea {
public:
    BimPicture() {
        set_name("bim_viewer_picture");
        add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                   Gdk::POINTER_MOTION_MASK);
        set_hexpand(true);
        set_vexpand(true);
    }
    void setImage(std::shared_ptr<engine::ui::DecodedImage> image) {
        image_ = std::move(image);
        if (image_) surfaces_[image_.get()].image = image_;
        queue_draw();
    }
    void reset() {
        scale_ = 1;
        dx_ = dy_ = 0;
        queue_draw();
    }
    double scale() const { return scale_; }
    void zoom(double factor, double x, double y) {
        const double next = std::clamp(scale_ * factor, BimFileViewer::kMinScale, BimFileViewer::kMaxScale);
        const double applied = next / scale_;
        dx_ = x - (x - dx_) * applied;
        dy_ = y - (y - dy_) * applied;
        scale_ = next;
        clampPan();
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!image_) return true;
        const double w = get_allocated_width(), h = get_allocated_height();
        const double fitScale = std::min(w / image_->width(), h / image_->height());
        const int fw = std::max(1, static_cast<int>(std::lround(image_->width() * fitScale)));
        const int fh = std::max(1, static_cast<int>(std::lround(image_->height() * fitScale)));
        // Scaled to fit once per picture and size; frames then only place it under the zoom.
        auto& fitted = surfaces_[image_.get()];
        if (!fitted.surface || fitted.width != fw || fitted.height != fh) {
            GdkPixbuf* scaled = gdk_pixbuf_scale_simple(image_->pixbuf(), fw, fh, GDK_INTERP_BILINEAR);
            fitted.surface = Cairo::RefPtr<Cairo::Surface>(
                new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(scaled, 1, nullptr), true));
            g_object_unref(scaled);
            fitted.width = fw;
            fitted.height = fh;
        }
        cr->translate(dx_, dy_);
        cr->scale(scale_, scale_);
        cr->translate(std::round((w - fw) / 2), std::round((h - fh) / 2));
        cr->set_source(fitted.surface, 0, 0);
        cr->paint();
        return true;
    }
    bool on_scroll_event(GdkEventScroll* event) override {
        double factor = 1;
        if (event->direction == GDK_SCROLL_UP) factor = 1.1;
        else if (event->direction == GDK_SCROLL_DOWN) factor = 1 / 1.1;
        else if (event->direction == GDK_SCROLL_SMOOTH) factor = std::pow(1.1, -event->delta_y);
        zoom(factor, event->x, event->y);
        return true;
    }
    bool on_button_press_event(GdkEventButton* event) override {
        dragging_ = event->button == 1;
        lastX_ = event->x;
        lastY_ = event->y;
        return true;
    }
    bool on_button_release_event(GdkEventButton*) override {
        dragging_ = false;
        return true;
    }
    bool on_motion_notify_event(GdkEventMotion* event) override {
        if (!dragging_) return false;
        dx_ += event->x - lastX_;
        dy_ += event->y - lastY_;
        lastX_ = event->x;
        lastY_ = event->y;
        clampPan();
        queue_draw();
        return true;
    }

private:
    void clampPan() {
        const double w = get_allocated_width(), h = get_allocated_height();
        // The scaled content may move until only the margin of it shows at an edge.
        dx_ = std::clamp(dx_, BimFileViewer::kMargin - w * scale_, w - BimFileViewer::kMargin);
        dy_ = std::clamp(dy_, BimFileViewer::kMargin - h * scale_, h - BimFileViewer::kMargin);
    }
    std::shared_ptr<engine::ui::DecodedImage> image_;
    // The pictures shown here, each held with its copy scaled to fit.
    struct Fitted {
        std::shared_ptr<engine::ui::DecodedImage> image;
        Cairo::RefPtr<Cairo::Surface> surface;
        int width = 0;
        int height = 0;
    };
    std::map<const engine::ui::DecodedImage*, Fitted> surfaces_;
    double scale_ = 1, dx_ = 0, dy_ = 0;
    bool dragging_ = false;
    double lastX_ = 0, lastY_ = 0;
};

std::string bimFailureMessage(const std::string& error) {
    const std::string text = viewers::asciiLower(error);
    if (text.find("too complex") != std::string::npos) return "This model is too complex to preview.";
    if (text.find("no renderable geometry") != std::string::npos) return "This model contains no renderable geometry.";
    if (text.find("timed out") != std::string::npos) return "The model took too long to render.";
    return "This model could not be previewed.";
}

std::optional<std::string> bimElementsLabel(const std::vector<std::string>& globalIds) {
    if (globalIds.empty()) return std::nullopt;
    if (globalIds.size() == 1) return "IFC element " + globalIds.front();
    return std::to_string(globalIds.size()) + " IFC elements";
}

std::string bimExtension(const FileViewerItem& item) {
    const std::string text = item.s3Object ? item.s3Object->key : item.name.value_or("");
    const auto dot = text.rfind('.');
    if (dot == std::string::npos) return "ifc";
    return viewers::asciiLower(text.substr(dot + 1));
}

namespace {

char32_t directionGlyph(vondi::BimPreviewView view) {
    switch (view) {
        case vondi::BimPreviewView::iso: return 0xE061;
        case vondi::BimPreviewView::top: return 0xE112;
        case vondi::BimPreviewView::north: return 0xE04A;
        case vondi::BimPreviewView::south: return 0xE042;
        case vondi::BimPreviewView::east: return 0xE049;
        case vondi::BimPreviewView::west: return 0xE048;
    }
    return 0xE061;
}

const std::vector<std::string>& globalIdsOf(const BimFileViewerInputs& inputs) {
    static const std::vector<std::string> none;
    return inputs.sourceAnchor ? inputs.sourceAnchor->bimGlobalIds : none;
}

std::string anchorKey(const std::optional<vondi::SourceAnchor>& anchor) {
    return anchor ? "a:" + anchor->identityKey : "";
}

Gtk::Button* iconButton(const char* name, const char* tooltip, char32_t glyph) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*viewers::glyph(glyph, 18));
    return button;
}

}  // namespace

BimFileViewer::BimFileViewer(engine::Ref ref, BimFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("bim_file_viewer");
    set_hexpand(true);
    set_vexpand(true);
    view_ = inputs_.bimView.value_or(vondi::BimPreviewView::iso);
    pack_start(*Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                   .fileName = inputs_.item.name,
                                                   .fallbackTitle = "BIM Model",
                                                   .fileType = vondi::SupportedFileType::bim,
                                                   .badge = bimExtension(inputs_.item)})),
               false, false);
    controlsSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*controlsSlot_, false, false);
    contentSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*contentSlot_, true, true);
    rebuild();
}

BimFileViewer::~BimFileViewer() { *alive_ = false; }

void BimFileViewer::onMount() { spawn(load(view_, false)); }

double BimFileViewer::scale() const { return picture_ ? picture_->scale() : 1; }

void BimFileViewer::setInputs(BimFileViewerInputs inputs) {
    const bool same = inputs.item.id == inputs_.item.id &&
                      anchorKey(inputs.sourceAnchor) == anchorKey(inputs_.sourceAnchor) &&
                      inputs.bimView.has_value() == inputs_.bimView.has_value() &&
                      (!inputs.bimView || *inputs.bimView == *inputs_.bimView);
    const bool otherItem = inputs.item.id != inputs_.item.id;
    inputs_ = std::move(inputs);
    if (same) return;
    if (otherItem) {
        viewers::replaceToolbar(*this, *controlsSlot_,
                                *Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                                    .fileName = inputs_.item.name,
                                                                    .fallbackTitle = "BIM Model",
                                                                    .fileType = vondi::SupportedFileType::bim,
                                                                    .badge = bimExtension(inputs_.item)})));
    }
    cache_.clear();
    view_ = inputs_.bimView.value_or(vondi::BimPreviewView::iso);
    shown_.reset();
    error_.reset();
    if (picture_) picture_->reset();
    spawn(load(view_, false));
}

void BimFileViewer::choose(vondi::BimPreviewView view) {
    if (loading_) return;
    spawn(load(view, false));
}

void BimFileViewer::retry() { spawn(load(view_, true)); }

void BimFileViewer::fit() {
    if (picture_) picture_->reset();
}

engine::Future<void> BimFileViewer::load(vondi::BimPreviewView view, bool retry) {
    if (!retry) {
        if (auto it = cache_.find(static_cast<int>(view)); it != cache_.end()) {
            // With the picture on screen and no banner, only the picture and the segments change.
            const bool inPlace = picture_ && !error_ && !loading_;
            view_ = view;
            shown_ = it->second;
            error_.reset();
            if (inPlace) {
                picture_->setImage(shown_);
                picture_->reset();
                syncControls();
            } else {
                rebuild();
            }
            co_return;
        }
    }
    const std::uint64_t request = ++counter_;
    view_ = view;
    loading_ = true;
    error_.reset();
    rebuild();
    const std::string fileId = inputs_.item.id;
    const std::vector<std::string> ids = globalIdsOf(inputs_);
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<engine::ui::DecodedImage> image;
    std::optional<std::string> failure;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        auto bytes = std::make_shared<const vondi::Bytes>(co_await vondi::BimPreviewsApi(http).getPreview(fileId, view, ids));
        image = co_await engine::runOnWorker([bytes] {
            return std::make_shared<engine::ui::DecodedImage>(engine::ui::decodeImage(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
        });
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (alive.expired() || !*alive.lock() || request != counter_) co_return;
    loading_ = false;
    if (failure) {
        vondi::logError("Failed to preview BIM file " + fileId + ": " + *failure);
        error_ = bimFailureMessage(*failure);
    } else {
        cache_[static_cast<int>(view)] = image;
        shown_ = image;
        if (picture_) picture_->reset();
    }
    rebuild();
}

Gtk::Widget* BimFileViewer::controls() {
    const auto& theme = viewers::themeOf(*this);
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("bim_viewer_controls");
    bar->set_size_request(-1, 52);
    vondi::setOwnStylesheet(*bar, "bim-controls",
                            "* { background-color: " + vondi::cssColor(theme.colorScheme.surface) +
                                "; border-bottom: 1px solid " + vondi::cssColor(theme.divider) + "; padding: 0 8px; }");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_width(true);
    auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    segments->get_style_context()->add_class("linked");
    segments->set_valign(Gtk::ALIGN_CENTER);
    segments_.clear();
    for (const auto value : vondi::BimPreviewView::values) {
        const vondi::BimPreviewView direction(value);
        auto* button = Gtk::manage(new Gtk::ToggleButton());
        button->set_name("bim_view_" + std::string(direction.value()));
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        inner->pack_start(*viewers::glyph(directionGlyph(direction), 16), false, false);
        inner->pack_start(*Gtk::manage(new Gtk::Label(std::string(direction.label()))), false, false);
        button->add(*inner);
        button->set_tooltip_text(std::string(direction.label()) + " view");
        button->set_active(direction == view_);
        button->set_sensitive(!loading_);
        button->signal_clicked().connect([this, direction, button] {
            if (syncing_) return;
            if (direction == view_ && !error_) {
                button->set_active(true);
                return;
            }
            Glib::signal_idle().connect_once([this, direction, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired() && *alive.lock()) choose(direction);
            });
        });
        segments->pack_start(*button, false, false);
        segments_.emplace_back(static_cast<int>(value), button);
    }
    scroller->add(*segments);
    bar->pack_start(*scroller, true, true);
    auto* fitButton = iconButton("bim_viewer_fit", "Fit model", 0xE112);
    fitButton->set_sensitive(shown_ != nullptr);
    fitButton_ = fitButton;
    fitButton->signal_clicked().connect([this] { fit(); });
    bar->pack_start(*fitButton, false, false);
    auto* download = iconButton("bim_viewer_download", "Download model", 0xE0B2);
    download->set_sensitive(static_cast<bool>(inputs_.onDownload));
    download->signal_clicked().connect([this] {
        if (inputs_.onDownload) inputs_.onDownload();
    });
    bar->pack_start(*download, false, false);
    return bar;
}

Gtk::Widget* BimFileViewer::content() {
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    picture_ = nullptr;
    if (!shown_ && loading_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("bim_viewer_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        return spinner;
    }
    if (!shown_ && error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_name("bim_viewer_failure");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->pack_start(*viewers::glyph(0xE077, 40, scheme.error), false, false);
        column->pack_start(*viewers::centredMessage("bim_viewer_error", *error_, theme.textTheme.bodyLarge,
                                                    scheme.onSurface),
                           false, false);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_halign(Gtk::ALIGN_CENTER);
        auto* retryButton = viewers::glyphButton("bim_viewer_retry", 0xE145, "Retry");
        retryButton->get_style_context()->add_class("suggested-action");
        retryButton->signal_clicked().connect([this] { retry(); });
        row->pack_start(*retryButton, false, false);
        if (inputs_.onDownload) {
            auto* download = viewers::glyphButton("bim_viewer_failure_download", 0xE0B2, "Download");
            download->signal_clicked().connect([this] {
                if (inputs_.onDownload) inputs_.onDownload();
            });
            row->pack_start(*download, false, false);
        }
        column->pack_start(*row, false, false);
        return column;
    }
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    overlay->set_name("bim_viewer_stage");
    auto* area = Gtk::manage(new Gtk::EventBox());
    vondi::setOwnStylesheet(*area, "bim-stage",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerLowest) + "; }");
    picture_ = Gtk::manage(new BimPicture());
    picture_->setImage(shown_);
    area->add(*picture_);
    overlay->add(*area);
    if (loading_) {
        auto* bar = Gtk::manage(new Gtk::ProgressBar());
        bar->set_name("bim_viewer_progress");
        bar->set_valign(Gtk::ALIGN_START);
        bar->set_size_request(-1, 2);
        bar->pulse();
        overlay->add_overlay(*bar);
    }
    if (error_) {
        auto* banner = Gtk::manage(new Gtk::Button());
        banner->set_name("bim_viewer_banner");
        banner->set_halign(Gtk::ALIGN_CENTER);
        banner->set_valign(Gtk::ALIGN_END);
        banner->set_margin_bottom(16);
        auto* text = viewers::styledLabel(*error_ + " Tap to retry.", theme.textTheme.bodyMedium, std::nullopt,
                                          scheme.onErrorContainer);
        banner->add(*text);
        vondi::setOwnStylesheet(*banner, "bim-banner",
                                "* { background: " + vondi::cssColor(scheme.errorContainer) +
                                    "; border: none; border-radius: 8px; padding: 8px 14px; }");
        banner->signal_clicked().connect([this] {
            Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired() && *alive.lock()) retry();
            });
        });
        overlay->add_overlay(*banner);
    }
    if (const auto label = bimElementsLabel(globalIdsOf(inputs_))) {
        auto* tag = viewers::styledLabel(*label, theme.textTheme.labelMedium, std::nullopt, scheme.onSurface);
        tag->set_name("bim_viewer_elements");
        tag->set_halign(Gtk::ALIGN_START);
        tag->set_valign(Gtk::ALIGN_END);
        tag->set_margin_start(12);
        tag->set_margin_bottom(12);
        viewers::setFill(*tag, scheme.surfaceContainerHigh, vondi::AppShape::sm, 8, 4);
        overlay->add_overlay(*tag);
    }
    return overlay;
}

void BimFileViewer::syncControls() {
    // Set from here, the toggles' own handlers stay quiet.
    syncing_ = true;
    for (auto& [value, button] : segments_) button->set_active(value == static_cast<int>(view_));
    syncing_ = false;
    if (fitButton_) fitButton_->set_sensitive(shown_ != nullptr);
}

void BimFileViewer::rebuild() {
    viewers::clearBox(*controlsSlot_);
    controlsSlot_->pack_start(*controls(), false, false);
    viewers::clearBox(*contentSlot_);
    contentSlot_->pack_start(*content(), true, true);
    show_all();
}

}  // namespace quillory
