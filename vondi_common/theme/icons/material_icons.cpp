#include "vondi_common/theme/icons/material_icons.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/icon_glyph.h"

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

// The files registerIconFonts adds: the Material and the Lucide font.
constexpr const char* kIconFontFiles[] = {"MaterialIcons-Regular.ttf", "lucide.ttf"};

std::optional<char32_t> lookUpIcon(std::string_view name) {
    const auto* end = std::end(kMaterialIconTable);
    const auto* it = std::lower_bound(std::begin(kMaterialIconTable), end, name,
                                      [](const MaterialIconEntry& entry, std::string_view key) { return entry.name < key; });
    if (it == end || it->name != name) return std::nullopt;
    return it->codepoint;
}

}  // namespace

bool registerIconFonts(const std::string& fontsDir) {
    // Each file once per run: fontconfig would list a file added twice twice. The runner
    // may have added them already, while the toolkit started.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FcConfig* config = FcConfigGetCurrent();
    std::set<std::string> present;
    if (FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                present.insert(reinterpret_cast<const char*>(file));
            }
        }
    }
    bool added = true;
    bool any = false;
    for (const char* file : kIconFontFiles) {
        const std::string path = fontsDir + "/" + file;
        if (present.contains(path)) continue;
        if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            logWarning("[IconFonts] Could not add the icon font " + path);
            added = false;
            continue;
        }
        any = true;
    }
    // A font map that already read fontconfig must see the new fonts too.
    if (any) {
        PangoFontMap* fontMap = pango_cairo_font_map_get_default();
        if (PANGO_IS_FC_FONT_MAP(fontMap)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
    }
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
    return makeIconGlyph(
        {kMaterialIconsFamily, std::string(name), "MaterialIcons", materialIconCodepoint(name), size, "material-icon"});
}

}  // namespace vondi
