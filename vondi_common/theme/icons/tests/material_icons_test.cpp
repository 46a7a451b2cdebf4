#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/icon_names.h"
#include "vondi_common/theme/icons/material_icons.h"

namespace vondi {
namespace {

bool haveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

class MaterialIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::setCurrent(clock_);
        previous_ = AppLoggingService::replaceInstanceForTesting(std::make_shared<AppLoggingService>());
        AppLoggingService::instance().initialize("test");
        ASSERT_TRUE(registerIconFonts(ICON_FONTS_DIR));
    }
    void TearDown() override {
        for (GtkWidget* window : windows_) gtk_widget_destroy(window);
        AppLoggingService::replaceInstanceForTesting(previous_);
        engine::Clock::setCurrent(nullptr);
    }

    // Records whose message names the icon.
    int warningsAbout(const std::string& name) {
        int count = 0;
        for (const Json& record : AppLoggingService::instance().bufferedRecords()) {
            const std::string& message = record["message"].stringRef();
            if (message.find('"' + name + '"') != std::string::npos) ++count;
        }
        return count;
    }

    // Shows the widget in an offscreen window and paints it into an image.
    std::shared_ptr<cairo_surface_t> paint(GtkWidget* icon, const char* css = nullptr) {
        if (css) {
            GtkCssProvider* provider = gtk_css_provider_new();
            gtk_css_provider_load_from_data(provider, css, -1, nullptr);
            gtk_style_context_add_provider(gtk_widget_get_style_context(icon), GTK_STYLE_PROVIDER(provider),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(provider);
        }
        if (!gtk_widget_get_parent(icon)) {
            GtkWidget* window = gtk_offscreen_window_new();
            gtk_container_add(GTK_CONTAINER(window), icon);
            gtk_widget_show_all(window);
            windows_.push_back(window);
            testing_support::pumpUntilIdle();
        }
        const int width = gtk_widget_get_allocated_width(icon);
        const int height = gtk_widget_get_allocated_height(icon);
        std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                                                 cairo_surface_destroy);
        cairo_t* cr = cairo_create(surface.get());
        gtk_widget_draw(icon, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
        return surface;
    }

    static std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }

    // Opaque-ish pixels, and how many of them are mostly red.
    static std::pair<int, int> inkAndRed(cairo_surface_t* surface) {
        int ink = 0;
        int red = 0;
        for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
            for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
                const std::uint32_t p = pixel(surface, x, y);
                if ((p >> 24) < 0xC0) continue;
                ++ink;
                if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40) ++red;
            }
        }
        return {ink, red};
    }

    // The bundled font as fontconfig lists it, or null.
    static FcPattern* bundledFont() {
        FcFontSet* appFonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
        for (int i = 0; appFonts && i < appFonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(appFonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                std::string(reinterpret_cast<char*>(file)) == std::string(ICON_FONTS_DIR) + "/MaterialIcons-Regular.ttf") {
                return appFonts->fonts[i];
            }
        }
        return nullptr;
    }

    // A name of the font's own list whose code point the font file has no glyph for
    // (the list and the glyphs do not quite agree); empty when there is none.
    static std::string listedNameWithoutGlyph() {
        FcPattern* font = bundledFont();
        FcCharSet* charset = nullptr;
        if (!font || FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return {};
        std::ifstream scss(MATERIAL_ICONS_SCSS);
        std::string line;
        while (std::getline(scss, line)) {
            const auto open = line.find('"');
            const auto close = line.find("\": ", open + 1);
            if (open == std::string::npos || close == std::string::npos || line.find("$") != std::string::npos) continue;
            const std::string name = line.substr(open + 1, close - open - 1);
            const auto codepoint = materialIconCodepoint(name);
            if (codepoint && !FcCharSetHasChar(charset, *codepoint)) return name;
        }
        return {};
    }

    std::shared_ptr<engine::VirtualClock> clock_ = std::make_shared<engine::VirtualClock>();
    std::shared_ptr<AppLoggingService> previous_;
    std::vector<GtkWidget*> windows_;
};

TEST_F(MaterialIconsTest, NameTableHoldsEveryIconOfTheFontsListAndDrawsOutlinedNamesAsTheirBase) {
    std::ifstream scss(MATERIAL_ICONS_SCSS);
    ASSERT_TRUE(scss) << MATERIAL_ICONS_SCSS;
    // Lines of the map read: <tab>"name": hex,
    std::string line;
    int names = 0;
    while (std::getline(scss, line)) {
        const auto open = line.find('"');
        const auto close = line.find("\": ", open + 1);
        if (open == std::string::npos || close == std::string::npos || line.find("$") != std::string::npos) continue;
        ++names;
        const std::string name = line.substr(open + 1, close - open - 1);
        EXPECT_EQ(materialIconCodepoint(name), char32_t(std::stoul(line.substr(close + 3), nullptr, 16))) << name;
    }
    EXPECT_GT(names, 2000);

    EXPECT_EQ(materialIconCodepoint("check"), char32_t(0xE5CA));
    EXPECT_EQ(materialIconCodepoint("diamond_outlined"), materialIconCodepoint("diamond"));
    EXPECT_EQ(materialIconCodepoint("spa_outlined"), materialIconCodepoint("spa"));
    EXPECT_TRUE(materialIconCodepoint("diamond").has_value());
    for (const char* unknown : {"", "_outlined", "no_such_icon", "no_such_icon_outlined", "Check", "check "}) {
        EXPECT_EQ(materialIconCodepoint(unknown), std::nullopt) << '"' << unknown << '"';
    }
}

TEST_F(MaterialIconsTest, RegistersTheBundledFontWithFontconfigAndRefusesAMissingFolder) {
    FcFontSet* appFonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
    // Once, though every test of this program registered it again.
    int bundled = 0;
    for (int i = 0; appFonts && i < appFonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(appFonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(file)) == std::string(ICON_FONTS_DIR) + "/MaterialIcons-Regular.ttf") {
            ++bundled;
        }
    }
    EXPECT_EQ(bundled, 1);
    EXPECT_FALSE(registerIconFonts("/nonexistent/fonts"));
}

TEST_F(MaterialIconsTest, EveryNameTheCodeUsesRendersFromTheIconFontWithoutUnknownGlyphs) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    for (std::string_view name : kMaterialIconNames) {
        SCOPED_TRACE(std::string(name));
        const auto codepoint = materialIconCodepoint(name);
        ASSERT_TRUE(codepoint.has_value());

        char text[8] = {};
        g_unichar_to_utf8(static_cast<gunichar>(*codepoint), text);
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_text(layout, text, -1);
        PangoFontDescription* font = pango_font_description_from_string("Material Icons 24px");
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_fallback_new(FALSE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);

        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
        const PangoLayoutRun* run = static_cast<PangoLayoutRun*>(pango_layout_get_line_readonly(layout, 0)->runs->data);
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        EXPECT_STREQ(pango_font_description_get_family(used), kMaterialIconsFamily);
        pango_font_description_free(used);
        g_object_unref(layout);

        // The widget draws the glyph, not the square, and warns about nothing.
        auto image = paint(materialIcon(name, 24));
        EXPECT_GT(inkAndRed(image.get()).first, 10);
        EXPECT_EQ(warningsAbout(std::string(name)), 0);
    }
    g_object_unref(context);
}

TEST_F(MaterialIconsTest, GlyphTakesTheStyleContextsColourAndTheRequestedSize) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    GtkWidget* icon = materialIcon("check", 32);
    auto image = paint(icon, "* { color: #ff0000; }");
    EXPECT_EQ(cairo_image_surface_get_width(image.get()), 32);
    EXPECT_EQ(cairo_image_surface_get_height(image.get()), 32);
    const auto [ink, red] = inkAndRed(image.get());
    EXPECT_GT(ink, 20);
    EXPECT_EQ(red, ink);
    // A check mark leaves the corners empty, unlike the fallback square.
    EXPECT_EQ(pixel(image.get(), 0, 0) >> 24, 0u);
}

// Half-covered pixels: the glyph's antialiased edges.
int partlyCovered(cairo_surface_t* surface) {
    int count = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const std::uint32_t alpha = row[x] >> 24;
            if (alpha != 0 && alpha != 0xFF) ++count;
        }
    }
    return count;
}

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    const int height = cairo_image_surface_get_height(a);
    if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b) ||
        cairo_image_surface_get_stride(a) != cairo_image_surface_get_stride(b)) {
        return false;
    }
    return std::equal(cairo_image_surface_get_data(a), cairo_image_surface_get_data(a) + height * cairo_image_surface_get_stride(a),
                      cairo_image_surface_get_data(b));
}

TEST_F(MaterialIconsTest, AGlyphKeptFromAnEarlierPaintFollowsTheWidgetsFontSettingsAndTheIconPainted) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    GtkWidget* icon = materialIcon("home", 24);
    ASSERT_GT(partlyCovered(paint(icon).get()), 0);
    // Font options set on the widget after it was painted: the glyph is shaped again with them.
    cairo_font_options_t* sharp = cairo_font_options_create();
    cairo_font_options_set_antialias(sharp, CAIRO_ANTIALIAS_NONE);
    gtk_widget_set_font_options(icon, sharp);
    cairo_font_options_destroy(sharp);
    auto aliased = paint(icon);
    EXPECT_GT(inkAndRed(aliased.get()).first, 10);
    EXPECT_EQ(partlyCovered(aliased.get()), 0);
    gtk_widget_set_font_options(icon, nullptr);
    EXPECT_GT(partlyCovered(paint(icon).get()), 0);
    // Widgets share what they shaped only while their settings agree: a sharp one and a smooth one
    // painting the same icon in turn each keep their own look.
    GtkWidget* sharpIcon = materialIcon("home", 24);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    gtk_widget_set_font_options(sharpIcon, options);
    cairo_font_options_destroy(options);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(partlyCovered(paint(sharpIcon).get()), 0) << round;
        EXPECT_GT(partlyCovered(paint(icon).get()), 0) << round;
    }

    // One widget painting icons of other code points and sizes in turn draws each as a widget of
    // its own does.
    const IconGlyph glyphs[] = {
        {kMaterialIconsFamily, "check", "MaterialIcons", materialIconCodepoint("check"), 24, "material-icon"},
        {kMaterialIconsFamily, "close", "MaterialIcons", materialIconCodepoint("close"), 24, "material-icon"},
        {kMaterialIconsFamily, "close", "MaterialIcons", materialIconCodepoint("close"), 16, "material-icon"}};
    const auto painterOf = [](const IconGlyph** shown) {
        GtkWidget* painter = gtk_drawing_area_new();
        gtk_widget_set_size_request(painter, 24, 24);
        g_signal_connect(painter, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer data) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            paintIconGlyph(widget, cr, **static_cast<const IconGlyph**>(data), gtk_widget_get_allocated_width(widget),
                           gtk_widget_get_allocated_height(widget));
            return FALSE;
        }), shown);
        return painter;
    };
    const IconGlyph* fixed[std::size(glyphs)];
    std::vector<std::shared_ptr<cairo_surface_t>> alone;
    for (std::size_t n = 0; n < std::size(glyphs); ++n) {
        fixed[n] = &glyphs[n];
        alone.push_back(paint(painterOf(&fixed[n])));
    }
    ASSERT_FALSE(samePixels(alone[0].get(), alone[1].get()));
    ASSERT_FALSE(samePixels(alone[1].get(), alone[2].get()));
    const IconGlyph* shown = nullptr;
    GtkWidget* painter = painterOf(&shown);
    for (std::size_t n : {0, 1, 2, 0, 2, 1}) {
        shown = &glyphs[n];
        EXPECT_TRUE(samePixels(paint(painter).get(), alone[n].get())) << n;
    }
}

TEST_F(MaterialIconsTest, UnknownNameOrGlyphDrawsAnOutlinedSquareAndWarnsOncePerName) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    // Not in the name table; in the table, but a glyph Pango reports unknown.
    const std::string withoutGlyph = listedNameWithoutGlyph();
    ASSERT_FALSE(withoutGlyph.empty()) << "every listed code point has a glyph: pick another unknown-glyph case";
    for (const std::string& name : {std::string("no_such_icon_for_the_fallback"), withoutGlyph}) {
        SCOPED_TRACE(name);
        GtkWidget* first = materialIcon(name, 24);
        GtkWidget* second = materialIcon(name, 24);
        auto image = paint(first, "* { color: #ff0000; }");
        paint(first);
        // Past the log's own 60 s window for repeated records: still no second warning.
        clock_->advance(std::chrono::seconds(61));
        paint(second);
        paint(first);
        EXPECT_EQ(warningsAbout(name), 1);

        // Red border of the icon's size, empty inside.
        EXPECT_EQ(pixel(image.get(), 0, 12), 0xFFFF0000u);
        EXPECT_EQ(pixel(image.get(), 23, 12), 0xFFFF0000u);
        EXPECT_EQ(pixel(image.get(), 12, 0), 0xFFFF0000u);
        EXPECT_EQ(pixel(image.get(), 12, 23), 0xFFFF0000u);
        EXPECT_EQ(pixel(image.get(), 12, 12) >> 24, 0u);
    }

    // Another unknown name gets its own warning.
    paint(materialIcon("another_missing_icon", 24));
    EXPECT_EQ(warningsAbout("another_missing_icon"), 1);
}

}  // namespace
}  // namespace vondi
