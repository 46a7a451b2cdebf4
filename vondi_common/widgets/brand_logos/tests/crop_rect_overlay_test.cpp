// The crop overlay: which handle a drag takes, the rectangle it gives, the
// clamping, and what the painter dims.
#include "vondi_common/widgets/brand_logos/crop_rect_overlay.h"

#include "testing/loop.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vondi;

namespace {

std::string describe(const NormalizedRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Compares with a tolerance because the edges come from floating-point sums such as 0.3 + 0.02.
// The text names the failing case, and the full rectangle is printed with it.
void expectRect(const NormalizedRect& actual, const NormalizedRect& expected, const std::string& what) {
    EXPECT_NEAR(actual.left, expected.left, 1e-9) << what << ": " << describe(actual);
    EXPECT_NEAR(actual.top, expected.top, 1e-9) << what << ": " << describe(actual);
    EXPECT_NEAR(actual.right, expected.right, 1e-9) << what << ": " << describe(actual);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-9) << what << ": " << describe(actual);
}

TEST(CropRectOverlay, HandleTakenByWhereTheDragStarts) {
    struct Case {
        NormalizedRect rect;
        double x, y, width, height;
        CropHandle expected;
        const char* what;
    };
    // Only 0.01 on each side, so a hit radius of 0.24 reaches all four corners. At (0.52, 0.49)
    // top-right is nearer, yet top-left wins: the order of the checks decides, not the distance.
    const NormalizedRect tiny{0.5, 0.5, 0.51, 0.51};
    // Points half way along an edge are 0.3 from the nearest corner, beyond the radius of 0.06.
    // They show that the left and top edges count as inside, the right and bottom ones as outside.
    const NormalizedRect wide{0.2, 0.2, 0.8, 0.8};
    // On 400 × 400 the hit radius is 0.06; on 200 × 100 it is 0.24.
    const Case cases[] = {
        {tiny, 0.505, 0.505, 200, 100, CropHandle::topLeft, "every corner in reach: top-left first"},
        {tiny, 0.52, 0.49, 200, 100, CropHandle::topLeft, "still top-left when nearer top-right"},
        {wide, 0.21, 0.19, 400, 400, CropHandle::topLeft, "top-left"},
        {wide, 0.79, 0.21, 400, 400, CropHandle::topRight, "top-right"},
        {wide, 0.21, 0.79, 400, 400, CropHandle::bottomLeft, "bottom-left"},
        {wide, 0.8, 0.8, 400, 400, CropHandle::bottomRight, "bottom-right"},
        {wide, 0.5, 0.5, 400, 400, CropHandle::move, "inside"},
        {wide, 0.2, 0.5, 400, 400, CropHandle::move, "on the left edge"},
        {wide, 0.5, 0.2, 400, 400, CropHandle::move, "on the top edge"},
        {wide, 0.8, 0.5, 400, 400, CropHandle::create, "on the right edge"},
        {wide, 0.5, 0.8, 400, 400, CropHandle::create, "on the bottom edge"},
        {wide, 0.9, 0.9, 400, 400, CropHandle::create, "outside, beyond the corner's reach"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cropHandleAt(c.rect, c.x, c.y, c.width, c.height), c.expected) << c.what;
    }
}

TEST(CropRectOverlay, DraggedRectangleKeepsItsMinimumAndBounds) {
    struct Case {
        CropHandle handle;
        NormalizedRect start;
        double startX, startY, x, y;
        NormalizedRect expected;
        const char* what;
    };
    // The sides are 0.4 and the smallest side allowed is 0.02. Moving by (0.5, 0.05) would put the
    // left edge at 0.7; it stops at 1 - 0.4 = 0.6, so the size is kept. Dragging top-left to x =
    // 0.9 passes the right edge, which is pushed on to 0.92.
    const NormalizedRect s{0.2, 0.3, 0.6, 0.7};
    const Case cases[] = {
        {CropHandle::create, s, 0.3, 0.4, 0.3, 0.4, {0.3, 0.4, 0.32, 0.42}, "a pan staying at one point"},
        {CropHandle::create, s, 0.99, 0.995, 0.99, 0.995, {0.98, 0.98, 1, 1}, "one point beyond 0.98"},
        {CropHandle::create, s, 0.6, 0.7, 0.1, 0.2, {0.1, 0.2, 0.6, 0.7}, "drawn up and left"},
        {CropHandle::move, s, 0.4, 0.5, 0.9, 0.55, {0.6, 0.35, 1, 0.75}, "moved against the right edge"},
        {CropHandle::move, s, 0.4, 0.5, 0.0, 0.0, {0, 0, 0.4, 0.4}, "moved against the top-left corner"},
        {CropHandle::bottomRight, s, 0.6, 0.7, 0, 0, {0.2, 0.3, 0.22, 0.32}, "bottom-right dragged to (0, 0)"},
        {CropHandle::topLeft, s, 0.2, 0.3, 0.9, 0.1, {0.9, 0.1, 0.92, 0.7}, "top-left past the right edge"},
        {CropHandle::topRight, s, 0.6, 0.3, 0.8, 0.25, {0.2, 0.25, 0.8, 0.7}, "top-right"},
        {CropHandle::bottomLeft, s, 0.2, 0.7, 0.1, 0.9, {0.1, 0.3, 0.6, 0.9}, "bottom-left"},
    };
    for (const Case& c : cases) {
        expectRect(draggedCropRect(c.handle, c.start, c.startX, c.startY, c.x, c.y), c.expected, c.what);
    }
}

TEST(CropRectOverlay, PainterDimsOnlyOutsideTheSelection) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    paintCropSelection(cr, 100, 100, {0.25, 0.25, 0.75, 0.75});
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        // Rows are found by the stride, which counts bytes and may be larger than the width times
        // four.
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    };
    // ARGB32 pixels are native 32-bit words with alpha on top, so this is black at alpha 0x8A,
    // about 54 percent. A new image surface starts fully transparent, so the zero inside the
    // selection means nothing was painted there.
    EXPECT_EQ(pixel(5, 50), 0x8A000000u);
    EXPECT_EQ(pixel(90, 10), 0x8A000000u);
    EXPECT_EQ(pixel(50, 50), 0x00000000u);
    // The frame and the corner marks are white.
    EXPECT_EQ(pixel(50, 25), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(75, 75), 0xFFFFFFFFu);
    cairo_surface_destroy(surface);
}

TEST(CropRectOverlay, PanReportsClampedRectanglesAndLeavesTheRectToTheCaller) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    std::vector<NormalizedRect> reported;
    // A file address is never fetched: the overlay draws the selection alone.
    CropRectOverlay overlay({nullptr, "file:///nowhere.png"}, {0.5, 0.1, 0.9, 0.9},
                            [&](NormalizedRect rect) { reported.push_back(rect); });
    Gtk::Window window;
    // With a view of 200 × 100, x is divided by 200 and y by 100: the point (50, 50) becomes
    // (0.25, 0.5).
    overlay.set_size_request(200, 100);
    window.add(overlay);
    window.show_all();
    testing_support::pumpUntil([&] { return overlay.get_allocated_width() == 200; });
    ASSERT_EQ(overlay.get_allocated_height(), 100);

    // Outside the selection: a new one, with the pointer dragged beyond the view.
    overlay.panStart(50, 50);
    // The pointer at (-40, 500) is clamped to (0, 1), which gives (0, 0.5, 0.25, 1). The next
    // update is again measured from the start of the drag, not from this one.
    overlay.panUpdate(-40, 500);
    overlay.panUpdate(70, 60);
    ASSERT_EQ(reported.size(), 2u);
    expectRect(reported[0], {0, 0.5, 0.25, 1}, "clamped to the view");
    expectRect(reported[1], {0.25, 0.5, 0.35, 0.6}, "within the view");
    // The overlay keeps the caller's rectangle until it is fed back.
    EXPECT_EQ(overlay.rect(), (NormalizedRect{0.5, 0.1, 0.9, 0.9}));
    overlay.setRect(reported[1]);
    EXPECT_EQ(overlay.rect(), reported[1]);

    // A drag inside, away from the corners, moves the rectangle fed back and keeps its size.
    overlay.setRect({0.1, 0.1, 0.6, 0.9});
    // The start is (0.35, 0.5), 0.25 or more from each corner horizontally and so just beyond the
    // radius of 0.24. The drag therefore moves the rectangle, and its width of 0.5 stops the left
    // edge at 0.5.
    overlay.panStart(70, 50);
    overlay.panUpdate(300, 50);
    expectRect(reported.back(), {0.5, 0.1, 1, 0.9}, "moved to the right edge");
    window.remove();
}

}  // namespace
