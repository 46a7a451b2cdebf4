// The bundled Lucide font draws each glyph the code uses, and the package's
// own code-point list names them as meant.
#include "engine/async/clock.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct UsedGlyph {
    const char* use;
    char32_t codePoint;
    const char* packageName;
};

// The code points the product draws and the icon each must be.
constexpr UsedGlyph kUsedGlyphs[] = {
    {"menu", 57621, "menu"},          {"profile", 57759, "user"},      {"settings", 57684, "settings"},
    {"sign-out", 57614, "log-out"},   {"tickets", 57727, "tag"},       {"wiki", 57439, "book-open"},
    {"company", 58000, "building-2"},
};

std::string utf8Of(char32_t codePoint) {
    char text[8] = {};
    g_unichar_to_utf8(static_cast<gunichar>(codePoint), text);
    return text;
}

// Opaque-ish pixels of the widget painted in an offscreen window.
int inkOf(GtkWidget* icon) {
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), icon);
    gtk_widget_show_all(window);
    testing_support::pumpUntilIdle();
    const int width = gtk_widget_get_allocated_width(icon), height = gtk_widget_get_allocated_height(icon);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(icon, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    int ink = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < width; ++x) ink += (row[x] >> 24) > 0x80;
    }
    cairo_surface_destroy(surface);
    gtk_widget_destroy(window);
    return ink;
}

TEST(LucideIcons, BundledFontHasAGlyphAtEveryCodePointTheProductUses) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    engine::ScopedVirtualClock clock;
    auto logs = std::make_shared<vondi::AppLoggingService>();
    auto previous = vondi::AppLoggingService::replaceInstanceForTesting(logs);
    logs->initialize("test");
    ASSERT_TRUE(vondi::registerIconFonts(ICON_FONTS_DIR));

    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    for (const UsedGlyph& glyph : kUsedGlyphs) {
        SCOPED_TRACE(glyph.use);
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_text(layout, utf8Of(glyph.codePoint).c_str(), -1);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, vondi::kLucideFamily);
        pango_font_description_set_absolute_size(font, 24 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // Another font standing in would hide a missing glyph.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_fallback_new(FALSE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);

        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
        const auto* run = static_cast<PangoLayoutRun*>(pango_layout_get_line_readonly(layout, 0)->runs->data);
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        EXPECT_STRCASEEQ(pango_font_description_get_family(used), vondi::kLucideFamily);
        pango_font_description_free(used);
        g_object_unref(layout);

        EXPECT_GT(inkOf(vondi::lucideIcon(glyph.codePoint, 24)), 20);
    }
    g_object_unref(context);
    for (const vondi::Json& record : logs->bufferedRecords()) {
        EXPECT_EQ(record["message"].stringRef().find("No glyph"), std::string::npos) << record.dump();
    }
    vondi::AppLoggingService::replaceInstanceForTesting(previous);
}

TEST(LucideIcons, PackageCodePointListNamesTheGlyphsMeant) {
    std::ifstream file(LUCIDE_CODEPOINTS_JSON);
    if (!file) GTEST_SKIP() << "the package's code-point list is not installed: " << LUCIDE_CODEPOINTS_JSON;
    std::stringstream text;
    text << file.rdbuf();
    const vondi::Json codePoints = vondi::Json::parse(text.str());
    for (const UsedGlyph& glyph : kUsedGlyphs) {
        SCOPED_TRACE(glyph.use);
        // Several names may share a code point (aliases); the meant one must be among them.
        std::vector<std::string> names;
        for (const auto& member : codePoints.items()) {
            if (member.value().get<std::int64_t>() == static_cast<std::int64_t>(glyph.codePoint)) {
                names.push_back(member.key());
            }
        }
        EXPECT_NE(std::find(names.begin(), names.end(), glyph.packageName), names.end())
            << ::testing::PrintToString(names);
    }
}

}  // namespace
