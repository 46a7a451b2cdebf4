#pragma once

// A decoded picture drawn into a box from a surface kept beside its window.
//
// Painting a GdkPixbuf through cairo converts the whole decoded picture into a fresh client-side
// image at every call and scales it with cairo's good filter, which the X server cannot do, so cairo
// does it on the client (a convolution over the whole picture) and sends the result. Here the
// picture is scaled once per window, box size, scale factor, placement and picture into a surface of
// the window's kind at the box's size, and each frame only copies that surface, pixel for pixel,
// through whatever clip the caller set. The last two boxes are kept, so a window going between two
// widths (a layout that swaps at a width) finds both. Same transform and filter as the direct
// drawing; where the caller's clip is anti-aliased, a value may move by one level.

#include <cstddef>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GdkWindow GdkWindow;

namespace engine::ui {

// Where the picture's pixels go in the box: picture pixel (x, y) lands at
// (left + x * scaleX, top + y * scaleY).
struct PicturePlacement {
    double left = 0, top = 0, scaleX = 1, scaleY = 1;
    bool operator==(const PicturePlacement&) const = default;
};

// Paints the picture, placed so, straight from its pixels through cr's clip (the old way, each call
// converting and sending the whole picture).
void paintPictureDirectly(cairo_t* cr, GdkPixbuf* picture, const PicturePlacement& placement);

class KeptPicture {
public:
    KeptPicture() = default;
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // Paints the picture placed in a width x height box at cr's origin, through cr's clip. A
    // surface is made from window when none is kept for this window, size, scale factor,
    // placement and picture; it replaces the one used less lately, and any of another picture. When cr does not map the box onto whole device pixels at the window's
    // scale (a zoomed or fractional drawing), it paints directly and keeps nothing new.
    void paint(cairo_t* cr, GdkWindow* window, int width, int height, GdkPixbuf* picture,
               const PicturePlacement& placement);
    // Lets the kept surfaces go (a new picture, unrealized, another screen).
    void drop();

    bool kept() const { return drawn_[0].surface != nullptr; }
    // The kept surfaces' pixel memory: each box's size at its scale, four bytes a pixel.
    std::size_t keptBytes() const;

private:
    struct Drawn {
        cairo_surface_t* surface = nullptr;
        GdkWindow* window = nullptr;
        GdkPixbuf* picture = nullptr;
        int width = 0, height = 0, scale = 0;
        PicturePlacement placement{};
        void drop();
    };
    // The one used last first.
    Drawn drawn_[2];
};

}  // namespace engine::ui
