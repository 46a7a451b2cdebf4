// A small window that shows the UI layers at work: a screen built on the
// View base with an image, a toast and an open dialog. Run under Xvfb and
// screenshot it; it quits by itself after a few seconds.
#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gdkmm/pixbuf.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A gradient with a ring, encoded as PNG and decoded through the loader's decoder.
std::string demoPng() {
    const int w = 220, h = 140;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            double d = std::hypot(x - w / 2.0, y - h / 2.0);
            bool ring = d > 40 && d < 52;
            p[0] = ring ? 250 : static_cast<guchar>(40 + x * 150 / w);
            p[1] = ring ? 200 : static_cast<guchar>(80 + y * 120 / h);
            p[2] = ring ? 60 : 180;
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

class RecordScreen : public engine::ui::View<Gtk::Box> {
public:
    RecordScreen() : View(engine::Ref(), Gtk::ORIENTATION_VERTICAL, 12) {
        set_border_width(24);
        title_.set_name("record-title");
        title_.set_markup("<big><b>Record 1042 — Kitchen refit</b></big>");
        title_.set_halign(Gtk::ALIGN_START);
        image_.set_name("record-photo");
        auto decoded = engine::ui::decodeImage(demoPng());
        image_.set(Glib::wrap(GDK_PIXBUF(g_object_ref(decoded.pixbuf())), false));
        image_.set_halign(Gtk::ALIGN_START);
        remove_.set_name("remove-record");
        remove_.set_halign(Gtk::ALIGN_START);
        pack_start(title_, false, false);
        pack_start(image_, false, false);
        pack_start(remove_, false, false);
    }

    void clickRemove() { remove_.clicked(); }

private:
    void onMount() override {
        remove_.signal_clicked().connect([this] { spawn(confirmRemove()); });
    }
    engine::Future<void> confirmRemove() {
        auto answer = co_await engine::ui::showDialog<bool>(
            *this, {.title = "Remove this record?",
                    .message = "The record and its photos go for everyone on the project.",
                    .buttons = {{"Cancel", "dialog-cancel", false}, {"Remove", "dialog-remove", true}}});
        if (answer && *answer) title_.set_text("Removed");
    }

    Gtk::Label title_;
    Gtk::Image image_;
    Gtk::Button remove_{"Remove record"};
};

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.uidemo");
    engine::installGlibExceptionHandler();
    Gtk::Window window;
    window.set_title("engine/ui demo");
    window.set_default_size(640, 420);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer overlay;
    RecordScreen screen;
    overlay.setContent(screen);
    toasts.setContent(overlay);
    window.add(toasts);
    window.show_all();

    toasts.show(screen, {.text = "Record saved", .duration = std::chrono::seconds(30), .actionLabel = "Undo"}, [] {});
    // Open the dialog the way a click on "Remove record" does.
    engine::Timer open(std::chrono::milliseconds(300), [&] { screen.clickRemove(); });
    const char* seconds = std::getenv("DEMO_SECONDS");
    engine::Timer quit(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&] { window.hide(); });
    return app->run(window, argc, argv);
}
