/*
 * Loads an image in a coroutine held by the widget's task scope, then shows the picture or a
 * missing-image icon.
 */
#include "engine/ui/network_image.h"

#include "engine/async/uncaught.h"

#include <gdkmm/pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace engine::ui {

NetworkImage::NetworkImage(std::shared_ptr<ImageLoader> loader, std::string url)
    : tasks_(std::make_unique<TaskScope>()) {
    set_name("network-image");
    tasks_->spawn(run(std::move(loader), std::move(url)));
}

NetworkImage::~NetworkImage() { tasks_->close(); }

Future<void> NetworkImage::run(std::shared_ptr<ImageLoader> loader, std::string url) {
    try {
        auto loading = loader->load(url, tasks_->signal());
        // The local image drops its own reference on leaving the block, so the wrapper is handed
        // an extra one to own.
        DecodedImage image = co_await std::move(loading);
        set(Glib::wrap(GDK_PIXBUF(g_object_ref(image.pixbuf())), false));
    } catch (...) {
        failure_ = describeException(std::current_exception());
        set_from_icon_name("image-missing", Gtk::ICON_SIZE_DIALOG);
    }
    settled_ = true;
}

}  // namespace engine::ui
