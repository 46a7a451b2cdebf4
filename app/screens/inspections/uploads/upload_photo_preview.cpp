#include "app/screens/inspections/uploads/upload_photo_preview.h"

#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>

namespace quillory {

std::shared_ptr<GdkPixbuf> decodeSquarePhoto(const std::string& path, int side) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
        throw engine::ui::ImageDecodeError("The photo could not be read");
    }
    std::unique_ptr<gchar, decltype(&g_free)> owned(contents, &g_free);
    // The short side comes out at least side: JPEG scales while decoding, so a
    // 12 MP photo never unpacks at full size for a thumbnail.
    engine::ui::DecodedImage image = engine::ui::decodeImage(
        std::string_view(contents, length), [side](int width, int height) {
            const double scale = std::min(1.0, double(side) / std::max(1, std::min(width, height)));
            return std::make_pair(std::max(1, int(width * scale + 0.5)), std::max(1, int(height * scale + 0.5)));
        });
    GdkPixbuf* decoded = image.pixbuf();
    const int width = gdk_pixbuf_get_width(decoded);
    const int height = gdk_pixbuf_get_height(decoded);
    const int square = std::max(1, std::min(width, height));
    GdkPixbuf* crop = gdk_pixbuf_new_subpixbuf(decoded, (width - square) / 2, (height - square) / 2, square, square);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(crop, side, side, GDK_INTERP_BILINEAR);
    g_object_unref(crop);
    if (!scaled) throw engine::ui::ImageDecodeError("The photo could not be scaled");
    return std::shared_ptr<GdkPixbuf>(scaled, [](GdkPixbuf* p) { g_object_unref(p); });
}

namespace {

// Photos decode one at a time, oldest request first: a sheet of hundreds of
// 12 MP photos never takes every core from the main loop, and a preview that
// went away before its turn costs nothing.
struct DecodeQueue {
    bool running = false;
    std::deque<std::function<bool()>> waiting;
};

DecodeQueue& decodeQueue() {
    static DecodeQueue queue;
    return queue;
}

void startNextDecode() {
    DecodeQueue& queue = decodeQueue();
    while (!queue.running && !queue.waiting.empty()) {
        std::function<bool()> next = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        queue.running = next();
    }
}

}  // namespace

UploadPhotoPreview::UploadPhotoPreview(engine::Ref ref, std::string path, int side, int iconSize)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 0), path_(std::move(path)), side_(side), iconSize_(iconSize) {
    set_name("upload-photo-preview");
    set_size_request(side_, side_);
}

bool UploadPhotoPreview::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The icon is painted until the picture comes: a sheet shows many previews, and an icon
    // widget each cost its styling, layout and drawing.
    if (!showsPhoto_) {
        GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
        GdkRGBA color;
        gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
        gdk_cairo_set_source_rgba(cr->cobj(), &color);
        vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                              vondi::IconGlyph{vondi::kMaterialIconsFamily, "photo", "MaterialIcons",
                                               vondi::materialIconCodepoint("photo"), iconSize_, "material-icon"},
                              get_allocated_width(), get_allocated_height());
    }
    return View::on_draw(cr);
}

void UploadPhotoPreview::onMount() {
    if (showsPhoto_ || settled_) return;
    // After the frame that shows the rows: decoding does not compete with drawing them.
    waitForFrame_ = afterFrame([this] { queueDecode(); });
}

void UploadPhotoPreview::queueDecode() {
    if (queued_) return;
    queued_ = true;
    std::weak_ptr<bool> alive = alive_;
    decodeQueue().waiting.push_back([this, alive] {
        if (alive.expired()) return false;
        queued_ = false;
        const int pixels = side_ * std::max(1, get_scale_factor());
        engine::Future<std::shared_ptr<GdkPixbuf>> decoded =
            engine::runOnWorker([path = path_, pixels] { return decodeSquarePhoto(path, pixels); });
        // The next decode starts when this one ends, whether or not the preview is still there.
        decoded.onComplete([] {
            decodeQueue().running = false;
            startNextDecode();
        });
        spawn(load(decoded, pixels));
        return true;
    });
    startNextDecode();
}

engine::Future<void> UploadPhotoPreview::load(engine::Future<std::shared_ptr<GdkPixbuf>> decoded, int pixels) {
    std::shared_ptr<GdkPixbuf> square;
    try {
        square = co_await decoded;
    } catch (const std::exception&) {
        // Unreadable, damaged or too large: the icon stays.
        settled_ = true;
        co_return;
    }
    settled_ = true;
    for (Gtk::Widget* child : get_children()) delete child;
    auto* picture = Gtk::make_managed<Gtk::Image>();
    picture->set_name("upload-photo-picture");
    if (pixels == side_) {
        picture->set(Glib::wrap(square.get(), true));
    } else {
        cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(square.get(), get_scale_factor(), nullptr);
        gtk_image_set_from_surface(picture->gobj(), surface);
        cairo_surface_destroy(surface);
    }
    pack_start(*picture, true, true);
    picture->show();
    showsPhoto_ = true;
}

}  // namespace quillory
