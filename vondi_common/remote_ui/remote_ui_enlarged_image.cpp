// The enlarged image: a dialog over the window with the picture in a viewer
// that zooms about the pointer on scroll and pans on drag.

#include "vondi_common/remote_ui/remote_ui_clip_stage.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

// Scale 1 is the size that fills the viewer, so these limits let the picture's box shrink to half
// the viewer's sides and grow to six times them.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 6;

// The handlers only change the scale, the offset and the drag state, and place() turns these into
// the picture's size and position. The offset is the picture's top left corner in viewer
// coordinates.
class PanZoomViewer : public Gtk::EventBox {
public:
    explicit PanZoomViewer(S3Object image) {
        set_name("enlarged_image_viewer");
        add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                   Gdk::POINTER_MOTION_MASK);
        params_.s3Object = std::move(image);
        params_.fit = ImageFit::contain;
        // A stand-by size: place() sets the real one after the first allocation.
        params_.width = 1;
        params_.height = 1;
        picture_ = Gtk::manage(new CachedS3Image(params_));
        stage_.put(*picture_, 0, 0);
        add(stage_);
        signal_size_allocate().connect([this](Gtk::Allocation& a) {
            if (a.get_width() == base_.width && a.get_height() == base_.height) return;
            base_ = {static_cast<double>(a.get_width()), static_cast<double>(a.get_height())};
            // Put off until idle, because resizing and moving the child asks for a new layout
            // while this one is still under way. The slot goes empty if the viewer is destroyed
            // first.
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &PanZoomViewer::place));
        });
    }
    double scale() const { return scale_; }

protected:
    bool on_scroll_event(GdkEventScroll* event) override {
        double factor = 1;
        if (event->direction == GDK_SCROLL_UP) factor = 1.1;
        else if (event->direction == GDK_SCROLL_DOWN) factor = 1 / 1.1;
        else if (event->direction == GDK_SCROLL_SMOOTH) factor = std::pow(1.1, -event->delta_y);
        // At a limit next equals scale_, so the ratio below is 1 and the offsets stay as they are.
        // Sideways scrolling keeps factor at 1 and has the same result.
        const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
        // The point under the pointer stays under it.
        offsetX_ = event->x - (event->x - offsetX_) * next / scale_;
        // With the pointer at 300, an offset of 100 and a scale going from 1 to 1.1, the offset
        // becomes 300 - 200 * 1.1 = 80.
        offsetY_ = event->y - (event->y - offsetY_) * next / scale_;
        // Set only now, since both offsets are worked out with the old scale.
        scale_ = next;
        place();
        return true;
    }
    bool on_button_press_event(GdkEventButton* event) override {
        if (event->button != 1) return false;
        dragging_ = true;
        lastX_ = event->x;
        lastY_ = event->y;
        return true;
    }
    // The release of any button ends the drag, while only button 1 starts one.
    bool on_button_release_event(GdkEventButton*) override {
        dragging_ = false;
        return true;
    }
    bool on_motion_notify_event(GdkEventMotion* event) override {
        if (!dragging_) return false;
        // Adds the step since the last event, so the last position has to be renewed with each
        // motion.
        offsetX_ += event->x - lastX_;
        offsetY_ += event->y - lastY_;
        lastX_ = event->x;
        lastY_ = event->y;
        place();
        return true;
    }

private:
    // A viewer of 800 by 600 at scale 1.5 gives the picture a box of 1200 by 900. Only the values
    // passed on are made whole; the offsets stay fractional, so rounding does not build up over
    // many events.
    void place() {
        if (base_.width <= 0 || base_.height <= 0) return;
        params_.width = std::max(1, static_cast<int>(base_.width * scale_));
        params_.height = std::max(1, static_cast<int>(base_.height * scale_));
        picture_->update(params_);
        stage_.move(*picture_, static_cast<int>(std::lround(offsetX_)), static_cast<int>(std::lround(offsetY_)));
    }

    RemoteUiClipStage stage_;
    CachedS3ImageParams params_;
    CachedS3Image* picture_ = nullptr;
    // The viewer's allocated size, which is the picture's box at scale 1. It is zero until the
    // first allocation, and place() does nothing until then.
    MarkSize base_;
    double scale_ = 1;
    double offsetX_ = 0, offsetY_ = 0;
    bool dragging_ = false;
    double lastX_ = 0, lastY_ = 0;
};

Gtk::Button* iconButton(const char* name, const char* tooltip, char32_t glyph) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*docIcon(glyph, 18));
    return button;
}

}  // namespace

// Leaves 48 pixels of the window free in each direction and stops at 1200 by 900. A window of 1280
// by 800 gives 1200 by 752, and one narrower than 48 gives a width of 0, not a negative one.
MarkSize enlargedImageSize(const MarkSize& window) {
    return {std::max(0.0, std::min(window.width - 48, 1200.0)), std::max(0.0, std::min(window.height - 48, 900.0))};
}

// The caption, callback and image are taken by value, so the coroutine holds them while it waits
// for the dialog. The builder can capture locals by reference because they live in the same
// suspended frame.
engine::Future<void> showEnlargedImage(Gtk::Widget& context, std::optional<std::string> caption,
                                       std::function<void()> onOpen, S3Object image) {
    const AppThemeData& theme = appThemeOf(context);
    // Used when the context does not sit in a Gtk::Window.
    MarkSize window{1280, 800};
    if (auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel()))
        window = {static_cast<double>(top->get_allocated_width()), static_cast<double>(top->get_allocated_height())};
    const MarkSize size = enlargedImageSize(window);
    std::string title(trimWhitespace(caption.value_or("")));
    if (title.empty()) title = "Image";
    // Shared with the button's handler, which holds its own reference. The dialog's result is not
    // read; this flag alone tells whether to open the source.
    auto openAfter = std::make_shared<bool>(false);
    OverlayDialogOptions options;
    options.barrierLabel = "Close enlarged image";
    options.name = "enlarged_image_dialog";
    co_await showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL));
            card->set_name("enlarged_image");
            card->setLook({.fill = theme.colorScheme.surface, .radius = AppShape::md});
            card->set_size_request(static_cast<int>(size.width), static_cast<int>(size.height));
            card->set_halign(Gtk::ALIGN_CENTER);
            card->set_valign(Gtk::ALIGN_CENTER);
            auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
            header->set_margin_start(16);
            header->set_margin_top(8);
            header->set_margin_end(8);
            header->set_margin_bottom(8);
            auto* titleText = Gtk::manage(new DocText(title, {.style = theme.textTheme.titleMedium,
                                                              .maxLines = 1,
                                                              .overflow = DocTextOverflow::ellipsis}));
            titleText->set_name("enlarged_image_title");
            titleText->set_valign(Gtk::ALIGN_CENTER);
            header->pack_start(*titleText, true, true);
            if (onOpen) {
                Gtk::Button* open = iconButton("enlarged_image_open", "Open source", 0xE0B9);
                open->signal_clicked().connect([complete, openAfter] {
                    *openAfter = true;
                    // The flag is set first, so it already holds if completing the dialog resumes
                    // the coroutine at once.
                    complete(true);
                });
                header->pack_start(*open, false, false);
            }
            Gtk::Button* close = iconButton("enlarged_image_close", "Close enlarged image", 0xE1B2);
            close->signal_clicked().connect([complete] { complete(false); });
            header->pack_start(*close, false, false);
            card->pack_start(*header, false, false);
            card->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
            auto* viewer = Gtk::manage(new PanZoomViewer(image));
            card->pack_start(*viewer, true, true);
            card->show_all();
            return card;
        },
        options);
    // Runs only after the wait for the dialog is over; closing without the open button leaves the
    // flag false.
    if (*openAfter && onOpen) runDocCallback(onOpen);
}

}  // namespace vondi
