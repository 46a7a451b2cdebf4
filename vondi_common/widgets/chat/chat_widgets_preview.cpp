#include "vondi_common/widgets/chat/chat_widgets_preview.h"

#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_images.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace vondi {

namespace {

// The image fitted and centred; scrolling zooms about the pointer, dragging pans.
class PanZoomImage : public Gtk::DrawingArea {
public:
    explicit PanZoomImage(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {
        add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                   Gdk::BUTTON1_MOTION_MASK);
        set_hexpand(true);
        set_vexpand(true);
    }
    ~PanZoomImage() override {
        if (pixbuf_) g_object_unref(pixbuf_);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!pixbuf_) return true;
        const double w = get_allocated_width(), h = get_allocated_height();
        const double iw = gdk_pixbuf_get_width(pixbuf_), ih = gdk_pixbuf_get_height(pixbuf_);
        const double fit = std::min(w / iw, h / ih);
        const double scale = fit * zoom_;
        cr->translate(w / 2 + panX_, h / 2 + panY_);
        cr->scale(scale, scale);
        cr->translate(-iw / 2, -ih / 2);
        Gdk::Cairo::set_source_pixbuf(cr, Glib::wrap(pixbuf_, true), 0, 0);
        cr->paint();
        return true;
    }
    bool on_scroll_event(GdkEventScroll* event) override {
        double factor = 1;
        if (event->direction == GDK_SCROLL_UP) factor = 1.1;
        else if (event->direction == GDK_SCROLL_DOWN) factor = 1 / 1.1;
        else if (event->direction == GDK_SCROLL_SMOOTH) factor = std::pow(1.1, -event->delta_y);
        const double next = std::clamp(zoom_ * factor, kChatPreviewMinZoom, kChatPreviewMaxZoom);
        // Keep the point under the pointer where it is.
        const double cx = event->x - get_allocated_width() / 2.0 - panX_;
        const double cy = event->y - get_allocated_height() / 2.0 - panY_;
        panX_ -= cx * (next / zoom_ - 1);
        panY_ -= cy * (next / zoom_ - 1);
        zoom_ = next;
        queue_draw();
        return true;
    }
    bool on_button_press_event(GdkEventButton* event) override {
        dragX_ = event->x - panX_;
        dragY_ = event->y - panY_;
        return true;
    }
    bool on_motion_notify_event(GdkEventMotion* event) override {
        panX_ = event->x - dragX_;
        panY_ = event->y - dragY_;
        queue_draw();
        return true;
    }

private:
    GdkPixbuf* pixbuf_;
    double zoom_ = 1, panX_ = 0, panY_ = 0, dragX_ = 0, dragY_ = 0;
};

}  // namespace

engine::Future<std::shared_ptr<GdkPixbuf>> decodeChatImageOnWorker(std::string bytes) {
    return engine::runOnWorker([bytes = std::move(bytes)]() -> std::shared_ptr<GdkPixbuf> {
        try {
            engine::ui::DecodedImage image = engine::ui::decodeImage(bytes);
            return {static_cast<GdkPixbuf*>(g_object_ref(image.pixbuf())), g_object_unref};
        } catch (const std::exception&) {
            return nullptr;
        }
    });
}

std::pair<int, int> chatImagePreviewSize(int windowWidth, int windowHeight) {
    return {std::max(0, std::min(windowWidth - 48, 960)), std::max(0, std::min(windowHeight - 48, 720))};
}

engine::Future<void> showChatImagePreview(Gtk::Widget& context, ChatAttachment attachment) {
    std::optional<std::string> bytes = chatAttachmentImageBytes(attachment);
    if (!bytes) co_return;
    Gtk::Widget* contextPtr = &context;
    // Its own copy, decoded off the UI thread; bytes that are no image (or too large) open nothing.
    std::shared_ptr<GdkPixbuf> decoded = co_await decodeChatImageOnWorker(std::move(*bytes));
    if (!decoded) co_return;
    GdkPixbuf* pixbuf = static_cast<GdkPixbuf*>(g_object_ref(decoded.get()));
    int width = 1280, height = 800;
    if (auto* window = dynamic_cast<Gtk::Window*>(contextPtr->get_toplevel())) window->get_size(width, height);
    const auto [boxWidth, boxHeight] = chatImagePreviewSize(width, height);
    OverlayDialogOptions options;
    options.barrierLabel = "Close image preview";
    options.name = "chat_image_preview_" + attachment.uid;
    co_await showOverlayDialog<bool>(
        *contextPtr,
        [&, pixbuf](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            box->set_name("chat_image_preview_box");
            box->set_size_request(boxWidth, boxHeight);
            box->set_halign(Gtk::ALIGN_CENTER);
            box->set_valign(Gtk::ALIGN_CENTER);
            const ColorScheme& s = appThemeOf(*contextPtr).colorScheme;
            setOwnStylesheet(*box, "chat_preview", "box#chat_image_preview_box { border-radius: 12px; background: " +
                                                       cssColor(s.surface) + "; }");
            auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            top->set_border_width(8);
            auto* title = Gtk::manage(new Gtk::Label());
            title->set_text(attachment.name);
            title->set_ellipsize(Pango::ELLIPSIZE_END);
            title->set_xalign(0.0f);
            top->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
            auto* close = Gtk::manage(new Gtk::Button());
            close->set_name("chat_image_preview_close");
            close->set_relief(Gtk::RELIEF_NONE);
            close->set_tooltip_text("Close image preview");
            auto* mark = Gtk::manage(new Gtk::Image());
            mark->set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
            close->set_image(*mark);
            close->signal_clicked().connect([complete] { complete(std::nullopt); });
            top->pack_end(*close, Gtk::PACK_SHRINK);
            box->pack_start(*top, Gtk::PACK_SHRINK);
            box->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), Gtk::PACK_SHRINK);
            auto* area = Gtk::manage(new PanZoomImage(pixbuf));
            area->set_name("chat_image_preview_image_" + attachment.uid);
            box->pack_start(*area, Gtk::PACK_EXPAND_WIDGET);
            box->show_all();
            return box;
        },
        options);
}

}  // namespace vondi
