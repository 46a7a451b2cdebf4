#pragma once

// A queued photo shown square: the photo icon while the file decodes on a
// worker, then the picture cropped to the square at its display size. A file
// that cannot be read or decoded (damaged, or above the decoder's pixel cap)
// keeps the icon.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <memory>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;

namespace quillory {

// Decodes the file at path into a side × side square (centre crop); throws
// when it cannot be read or decoded. Safe on a worker thread.
std::shared_ptr<GdkPixbuf> decodeSquarePhoto(const std::string& path, int side);

class UploadPhotoPreview : public engine::ui::View<Gtk::Box> {
public:
    UploadPhotoPreview(engine::Ref ref, std::string path, int side, int iconSize);
    // Whether the picture replaced the icon.
    bool showsPhoto() const { return showsPhoto_; }
    // Whether the decode has ended (with the picture or the icon kept).
    bool settled() const { return settled_; }

protected:
    void onMount() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void queueDecode();
    engine::Future<void> load(engine::Future<std::shared_ptr<GdkPixbuf>> decoded, int pixels);

    // Expires with the preview: its turn in the decode queue is skipped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool queued_ = false;
    std::string path_;
    int side_;
    int iconSize_;
    engine::Subscription waitForFrame_;
    bool showsPhoto_ = false;
    bool settled_ = false;
};

}  // namespace quillory
