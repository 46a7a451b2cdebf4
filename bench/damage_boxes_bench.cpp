// The damage boxes of the photo viewer. Goals on one core:
//   drag frame      the held box moved one step and the viewer (an
//                   8000 x 6000 photo fitted into 1280 x 800, with 20 boxes)
//                   painted again: under 16 ms
//   painter         200 boxes, one held with its outline, name tag and
//                   handles, painted into 1920 x 1080: within 1.5 x of
//   raw cairo/Pango the same initials, outline, fill, name tag and handles
//                   drawn directly, every text laid out afresh
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/damage_boxes_bench

#include "app/screens/assessments/widgets/bounding_box_overlay.h"
#include "app/screens/assessments/widgets/image_viewer.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::Json;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The box is stored as left, top, right, bottom in percent of the photo: left 25, top 0 and size 4
// give 25, 0, 29, 4.
vondi::DamageItemPtr item(int n, double left, double top, double size) {
    return vondi::DamageItem::fromJson(Json::object(
        {{"id", "d" + std::to_string(n)},
         {"name", "Damage " + std::to_string(n) + " water stain"},
         {"boundingBox", Json::array({left, top, left + size, top + size})}}));
}

// Places boxes in 20 columns 5 percent apart and 9 rows 10 percent apart: n = 25 lands at left 25,
// top 10. After 180 boxes the rows start over, so 180 to 199 lie exactly on 0 to 19.
std::vector<vondi::DamageItemPtr> grid(int count) {
    std::vector<vondi::DamageItemPtr> items;
    for (int n = 0; n < count; ++n) items.push_back(item(n, (n % 20) * 5.0, ((n / 20) % 9) * 10.0, 4));
    return items;
}

// One flat colour keeps the JPEG small, but decoded at 3 bytes a pixel it still takes 8000 x 6000
// x 3 = 144 million bytes.
std::vector<std::uint8_t> largePhoto() {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 8000, 6000);
    pixbuf->fill(0x9A8B7AFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "jpeg");
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    // GLib allocated the buffer, so g_free has to release it, and only after the bytes have been
    // copied out.
    g_free(buffer);
    return bytes;
}

void BM_DragFrameOnLargePhoto(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    vondi::S3Object object("o1", "bucket", "large.jpg");
    // The object gets its bytes before the image and the viewer are made from it.
    object.holdBytes(largePhoto());
    auto photo = std::make_shared<vondi::AssessmentImage>("p1", object);
    auto items = grid(20);
    Gtk::Window window;
    window.set_default_size(1280, 800);
    // Item 5 is both the active one and the one dragged below; the two indexes have to agree.
    auto* viewer = Gtk::manage(new quillory::ImageViewer(
        scope.ref(), {.image = photo, .damageItems = items, .activeDamageItem = items[5]}));
    window.add(*viewer);
    window.show_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Until the photo is laid out, its rectangle is the whole 1280 x 800. Fitted by height, an
    // 8000 x 6000 photo is about 1067 wide, so a changed size shows that it has arrived. The
    // deadline keeps a photo that never loads from holding the loop for good.
    while (viewer->photoRectangle().get_width() == 1280 && viewer->photoRectangle().get_height() == 800 &&
           std::chrono::steady_clock::now() < deadline) {
        Gtk::Main::iteration(true);
    }
    drain();
    auto& overlay = viewer->overlay();
    const double w = overlay.get_allocated_width();
    const double h = overlay.get_allocated_height();
    const auto& box = *items[5]->boundingBox;
    // Turns percent into overlay pixels, one percent inside the box's top left corner. Box 5
    // starts at 25, 0, so an overlay of 1000 x 800 gives the point 260, 8.
    const quillory::BoxPoint inside{(box[0] + 1) * w / 100, (box[1] + 1) * h / 100};
    overlay.handlePanStart(inside);
    overlay.handlePanEnd();
    // This second press is the one held through the whole timed loop; its release follows after
    // the loop.
    overlay.handlePanStart(inside);
    double x = inside.x;
    double step = 7;
    for (auto _ : state) {
        x += step;
        // Turns the drag round near either edge. With w = 1000, x climbs from 260 to 981, passes
        // 980 and flips the step; the next x is 974, back inside the limit, so it does not flip
        // again at once.
        if (x > w - 20 || x < 20) step = -step;
        overlay.handlePanUpdate({x, inside.y});
        // The frame painted now, as the frame clock would paint it.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
        gdk_window_process_all_updates();
#pragma clang diagnostic pop
        // Waits until the X server has worked through the requests sent so far; without it the
        // time would end when they were queued.
        gdk_display_sync(gdk_display_get_default());
    }
    overlay.handlePanEnd();
    // About 1067 here means the photo was fitted; 1280 means that the wait ran out before it was.
    state.counters["photo_w"] = viewer->photoRectangle().get_width();
    window.hide();
    drain();
}
// Wall time, because part of a frame is drawn by the X server, whose CPU time is not this
// process's.
BENCHMARK(BM_DragFrameOnLargePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drawing context is made from the surface, so the surface is declared first, and they are
// released in the opposite order.
struct Canvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

void BM_PainterTwoHundredBoxesOneHeld(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawCairoPangoTwoHundredBoxesOneHeld", 1.5);
    auto items = std::make_shared<const std::vector<vondi::DamageItemPtr>>(grid(200));
    Canvas canvas;
    for (auto _ : state) {
        // The painter is made anew in each pass, so its construction is part of the measured cost.
        vondi::BoundingBoxPainter painter(items, 100, 100, (*items)[100]);
        painter.paint(canvas.cr, 1920, 1080);
        cairo_surface_flush(canvas.surface);
    }
}
BENCHMARK(BM_PainterTwoHundredBoxesOneHeld)->Unit(benchmark::kMicrosecond);

// Draws white text on a plate with 4 pixels of padding on each side. For text of 40 x 20 at 100,
// 50, the centred plate is 48 x 28 from 76, 36, so its middle is the given point. Not centred, it
// starts at 100, 26: x is the left edge and the text's bottom lies on y.
void rawPlate(cairo_t* cr, const std::string& text, double size, double x, double y, bool centred, double r,
              double g, double b, double alpha) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    // An absolute size counts in device units, so the text does not change with the screen's
    // resolution setting.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int tw = 0;
    int th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    const double px = centred ? x - tw / 2.0 - 4 : x;
    const double py = centred ? y - th / 2.0 - 4 : y - th - 4;
    cairo_set_source_rgba(cr, r, g, b, alpha);
    cairo_rectangle(cr, px, py, tw + 8, th + 8);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, px + 4, py + 4);
    pango_cairo_show_layout(cr, layout);
    // The layout keeps its own copy of the font description, so both are freed here separately.
    pango_font_description_free(font);
    g_object_unref(layout);
}

void BM_RawCairoPangoTwoHundredBoxesOneHeld(benchmark::State& state) {
    const auto items = grid(200);
    Canvas canvas;
    cairo_t* cr = canvas.cr;
    for (auto _ : state) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& b = *items[i]->boundingBox;
            // One percent is 19.2 pixels across and 10.8 down on this canvas. Box 100 at 0, 50, 4,
            // 54 becomes 0, 540, 76.8, 583.2.
            const double l = b[0] * 19.2, t = b[1] * 10.8, r = b[2] * 19.2, bo = b[3] * 10.8;
            rawPlate(cr, "D", 16, (l + r) / 2, (t + bo) / 2, true, 0.2, 0.5, 0.3, 0.7);
            // Every box gets its initial; only box 100, the one the painter's benchmark holds,
            // goes on to the fill, outline, name tag and handles.
            if (i != 100) continue;
            cairo_set_source_rgba(cr, 0.2, 0.5, 0.3, 0.2);
            cairo_rectangle(cr, l, t, r - l, bo - t);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.2, 0.5, 0.3);
            cairo_set_line_width(cr, 3);
            cairo_rectangle(cr, l, t, r - l, bo - t);
            cairo_stroke(cr);
            rawPlate(cr, *items[i]->name, 14, l, t, false, 0, 0, 0, 0.49);
            // The centres come from the painter itself, so both benchmarks draw the same handles.
            // The squares gather in one path and are filled once, in the white that rawPlate left
            // as the source colour.
            for (const auto& p : vondi::BoundingBoxPainter::resizeHandleCentres(l, t, r, bo)) {
                cairo_rectangle(cr, p.x - 4, p.y - 4, 8, 8);
            }
            cairo_fill(cr);
        }
        cairo_surface_flush(canvas.surface);
    }
}
// The painter's goal refers to this benchmark by its name as text, so a rename has to be made in
// both places.
BENCHMARK(BM_RawCairoPangoTwoHundredBoxesOneHeld)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // Prepares gtkmm's wrappers after GTK itself is up, as the drag benchmark creates gtkmm
    // widgets without a Gtk::Main object.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
