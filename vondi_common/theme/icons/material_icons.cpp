#include "vondi_common/theme/icons/material_icons.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "vondi_common/logging/app_logging_service.h"

namespace vondi {

namespace {

struct MaterialIconEntry {
    std::string_view name;
    char32_t codepoint;
};

// Sorted by name; generated at build time from the font's own name list.
constexpr MaterialIconEntry kMaterialIconTable[] = {
#include "vondi_common/theme/icons/material_icon_table.inc"
};

// The files registerIconFonts adds; a second family joins this list.
constexpr const char* kIconFontFiles[] = {"MaterialIcons-Regular.ttf"};

std::optional<char32_t> lookUpIcon(std::string_view name) {
    const auto* end = std::end(kMaterialIconTable);
    const auto* it = std::lower_bound(std::begin(kMaterialIconTable), end, name,
                                      [](const MaterialIconEntry& entry, std::string_view key) { return entry.name < key; });
    if (it == end || it->name != name) return std::nullopt;
    return it->codepoint;
}

// Once per name for the whole run, however many icons draw it.
void warnMissingIconOnce(const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        std::lock_guard lock(mutex);
        if (!warned.insert(name).second) return;
    }
    logWarning("[MaterialIcons] No glyph for icon \"" + name + "\"; drawing a square", Json{{"icon", name}});
}

struct IconState {
    std::string name;
    std::optional<char32_t> codepoint;
    int size;
};

std::string utf8Of(char32_t codepoint) {
    char buffer[8];
    const int length = g_unichar_to_utf8(static_cast<gunichar>(codepoint), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

void drawFallbackSquare(cairo_t* cr, double x, double y, int size) {
    const double line = std::max(1.0, size / 12.0);
    cairo_set_line_width(cr, line);
    cairo_rectangle(cr, x + line / 2, y + line / 2, size - line, size - line);
    cairo_stroke(cr);
}

gboolean drawIcon(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* icon = static_cast<const IconState*>(data);
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GdkRGBA color;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
    gdk_cairo_set_source_rgba(cr, &color);

    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    const double left = (width - icon->size) / 2.0;
    const double top = (height - icon->size) / 2.0;

    if (icon->codepoint) {
        PangoLayout* layout = gtk_widget_create_pango_layout(widget, utf8Of(*icon->codepoint).c_str());
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, kMaterialIconsFamily);
        pango_font_description_set_absolute_size(font, icon->size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // No other font may stand in: a glyph the icon font lacks must count as unknown.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_fallback_new(FALSE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);

        const bool drawn = pango_layout_get_unknown_glyphs_count(layout) == 0;
        if (drawn) {
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            cairo_move_to(cr, (width - logical.width) / 2.0 - logical.x, (height - logical.height) / 2.0 - logical.y);
            pango_cairo_show_layout(cr, layout);
        }
        g_object_unref(layout);
        if (drawn) return FALSE;
    }
    warnMissingIconOnce(icon->name);
    drawFallbackSquare(cr, left, top, icon->size);
    return FALSE;
}

}  // namespace

bool registerIconFonts(const std::string& fontsDir) {
    // Each file once per run: fontconfig would list a file added twice twice.
    static std::mutex mutex;
    static std::set<std::string> registered;
    std::lock_guard lock(mutex);
    FcConfig* config = FcConfigGetCurrent();
    bool added = true;
    for (const char* file : kIconFontFiles) {
        const std::string path = fontsDir + "/" + file;
        if (registered.contains(path)) continue;
        if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            logWarning("[MaterialIcons] Could not add the icon font " + path);
            added = false;
            continue;
        }
        registered.insert(path);
    }
    // A font map that already read fontconfig must see the new fonts too.
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(fontMap)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
    return added;
}

std::optional<char32_t> materialIconCodepoint(std::string_view name) {
    if (auto codepoint = lookUpIcon(name)) return codepoint;
    constexpr std::string_view outlined = "_outlined";
    if (name.size() > outlined.size() && name.ends_with(outlined)) {
        return lookUpIcon(name.substr(0, name.size() - outlined.size()));
    }
    return std::nullopt;
}

GtkWidget* materialIcon(std::string_view name, int size) {
    auto* icon = new IconState{std::string(name), materialIconCodepoint(name), size};
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, size, size);
    gtk_style_context_add_class(gtk_widget_get_style_context(area), "material-icon");
    g_signal_connect_data(area, "draw", G_CALLBACK(drawIcon), icon,
                          [](gpointer data, GClosure*) { delete static_cast<IconState*>(data); },
                          GConnectFlags(0));
    if (!icon->codepoint) warnMissingIconOnce(icon->name);
    return area;
}

}  // namespace vondi
