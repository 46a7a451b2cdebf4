// The sign-in page's fonts made ready on a worker: the main thread takes the
// worker's font map over, and text then measures and draws as it did before.
#include "vondi_common/widgets/auth/sign_in_fonts.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <gtest/gtest.h>

#include "testing/loop.h"

#include <string>
#include <vector>

namespace {

struct Drawn {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Lays the text out as a label of the widget would, in the given font, and draws it.
Drawn draw(GtkWidget* widget, const char* font, const char* text) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    Drawn out;
    pango_layout_get_pixel_size(layout, &out.width, &out.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width + 4, out.height + 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 2, 2);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    out.pixels.assign(data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    return out;
}

}  // namespace

TEST(SignInFontsTest, TextAfterTheHandOverMeasuresAndDrawsAsBefore) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"sans-serif Bold 24px", "Welcome back"},
        {"sans-serif 14px", "Sign in to your account \u2026 0123456789"},
        {"sans-serif Medium 10.5", "Forgot password?"},
    };
    GtkWidget* before = gtk_label_new("");
    g_object_ref_sink(before);
    std::vector<Drawn> expected;
    for (const auto& [font, text] : cases) expected.push_back(draw(before, font, text));

    PangoFontMap* original = pango_cairo_font_map_get_default();
    vondi::startSignInFontWarmup(before);
    vondi::startSignInFontWarmup(before);  // once per process
    // Asked for from a shown window's page: taken over as the window's next frame begins.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* page = gtk_label_new("page");
    gtk_container_add(GTK_CONTAINER(window), page);
    gtk_widget_show_all(window);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return gtk_widget_get_frame_clock(page) != nullptr; }));
    vondi::adoptSignInFontsBeforeNextFrame(page);
    EXPECT_EQ(pango_cairo_font_map_get_default(), original) << "taken over before the frame";
    gtk_widget_queue_draw(page);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return pango_cairo_font_map_get_default() != original; }));
    PangoFontMap* adopted = pango_cairo_font_map_get_default();
    EXPECT_NE(adopted, original) << "the worker's font map is the main thread's default";
    gtk_widget_destroy(window);
    vondi::adoptSignInFonts();  // nothing more to take over
    EXPECT_EQ(pango_cairo_font_map_get_default(), adopted);

    GtkWidget* after = gtk_label_new("");
    g_object_ref_sink(after);
    EXPECT_EQ(pango_context_get_font_map(gtk_widget_get_pango_context(after)), adopted);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Drawn got = draw(after, cases[i].first, cases[i].second);
        EXPECT_EQ(got.width, expected[i].width) << cases[i].first;
        EXPECT_EQ(got.height, expected[i].height) << cases[i].first;
        EXPECT_TRUE(got.pixels == expected[i].pixels) << cases[i].first << ": drawn differently";
    }
    g_object_unref(after);
    g_object_unref(before);
}
