#pragma once

// An image with a movable, resizable selection rectangle over it. The caller
// holds the rectangle in fractions of the overlay's width and height and
// feeds every reported change back in; the overlay keeps only the drag in
// progress. Sized to the image's aspect ratio, overlay fractions are image
// fractions.

#include "vondi_common/widgets/brand_logos/logo_picture.h"

#include <cstdint>
#include <functional>

namespace Gtk {
class GestureDrag;
}

namespace vondi {

struct NormalizedRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static constexpr NormalizedRect full() { return {0, 0, 1, 1}; }
    bool operator==(const NormalizedRect&) const = default;
};

// The part of the selection a drag acts on, in the order corners are tried.
enum class CropHandle : std::uint8_t { move, topLeft, topRight, bottomLeft, bottomRight, create };

// The handle a drag starting at (x, y) (fractions) takes on an overlay of
// width × height pixels: a corner within 24 pixels of the shorter side
// (first of top-left, top-right, bottom-left, bottom-right), else move inside
// the rectangle (right and bottom edges excluded), else create.
CropHandle cropHandleAt(const NormalizedRect& rect, double x, double y, double width, double height);

// At least 0.02 wide and high, inside 0…1; the dragged edge never flips over.
NormalizedRect normalizedCropRect(NormalizedRect rect);

// The rectangle a drag from (startX, startY) to (x, y) gives, clamped.
NormalizedRect draggedCropRect(CropHandle handle, const NormalizedRect& start, double startX, double startY, double x,
                               double y);

// Dims outside the selection (black at alpha 138), frames it in white and
// marks its corners, on a w × h canvas.
void paintCropSelection(cairo_t* cr, double w, double h, const NormalizedRect& rect);

class CropRectOverlay : public LogoPicture {
public:
    CropRectOverlay(NetworkImageSource image, NormalizedRect rect, std::function<void(NormalizedRect)> onChanged);
    ~CropRectOverlay() override;

    // The caller's rectangle after a change it accepted.
    void setRect(const NormalizedRect& rect);
    const NormalizedRect& rect() const { return rect_; }

    // A pan at these pixel positions of the overlay; the drag gesture calls
    // them, and tests drive them directly.
    void panStart(double x, double y);
    void panUpdate(double x, double y);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double normalizedX(double x) const;
    double normalizedY(double y) const;

    NormalizedRect rect_;
    std::function<void(NormalizedRect)> onChanged_;
    CropHandle handle_ = CropHandle::create;
    double startX_ = 0;
    double startY_ = 0;
    NormalizedRect startRect_{};
    Glib::RefPtr<Gtk::GestureDrag> pan_;
};

}  // namespace vondi
