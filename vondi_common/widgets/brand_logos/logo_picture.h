#pragma once

// A picture from a server address, drawn with cairo: fitted to the widget
// ("cover" or "contain") and clipped to rounded corners.

#include "engine/async/abort.h"
#include "engine/async/future.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace engine {
class TaskScope;
}
namespace engine::ui {
class DecodedImage;
class ImageLoader;
class KeptPicture;
}

namespace vondi {

// An image at a server address, loaded through the network image loader:
// http and https only, no bearer token sent, the pixel cap checked before decoding.
struct NetworkImageSource {
    std::shared_ptr<engine::ui::ImageLoader> loader;
    std::string url;

    // A source on the process's shared loader.
    static NetworkImageSource of(std::string url);
    // Fails with ImageFetchError for an address that is not http or https.
    engine::Future<engine::ui::DecodedImage> load(engine::AbortSignal signal = {}) const;
};

// Draws image into a w × h area with the fit; the area's corners are
// clipped by radius.
void paintFittedImage(cairo_t* cr, const engine::ui::DecodedImage& image, double w, double h, ImageFit fit,
                      double radius = 0);

class LogoPicture : public Gtk::DrawingArea, public engine::MemberTaskOwner {
public:
    LogoPicture(NetworkImageSource source, ImageFit fit, double radius = 0);
    ~LogoPicture() override;

    // Called once the picture is decoded, or once it fails; at once when
    // that happened already (a cached image, an address never fetched).
    void onLoaded(std::function<void(int width, int height)> callback);
    void onFailed(std::function<void(const std::string& error)> callback);

    bool loaded() const { return image_ != nullptr; }
    const std::optional<std::string>& failure() const { return failure_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_unrealize() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

private:
    void adoptMemberTask(std::shared_ptr<engine::detail::FutureStateBase> task) override;
    engine::Future<void> load(NetworkImageSource source);

    ImageFit fit_;
    double radius_;
    std::shared_ptr<engine::ui::DecodedImage> image_;
    std::unique_ptr<engine::ui::KeptPicture> kept_;
    std::optional<std::string> failure_;
    std::function<void(int, int)> onLoaded_;
    std::function<void(const std::string&)> onFailed_;
    std::unique_ptr<engine::TaskScope> tasks_;
};

}  // namespace vondi
