/*
 * Turns a drawing's description, an authorization string, a sheet number and a palette into the
 * one JSON object handed to the drawing page. Sheets and layers are gathered into arrays in the
 * drawing's own order and then moved into the object, while each palette entry passes through the
 * colour formatter. No state is kept between calls.
 */
#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_config.h"

#include "app/services/api/drawing_file_clients.h"

#include <cstdio>

namespace quillory {

std::string cadColorHex(std::uint32_t argb) {
    // Exactly "#", six hex digits and the closing zero. Masking each channel to 0..FF keeps it at
    // two digits, so 0xFF1A2B3C becomes "#1a2b3c".
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    return buffer;
}

vondi::Json cadDrawingConfig(const CadDrawing& drawing, const std::string& authorization, std::int64_t sheetNumber,
                             const CadPalette& palette) {
    vondi::Json sheets = vondi::Json::array();
    for (const auto& sheet : drawing.sheets) sheets.push_back(sheet.toJson());
    vondi::Json layers = vondi::Json::array();
    for (const auto& layer : drawing.layers) {
        layers.push_back(vondi::Json::object({{"name", layer.name},
                                              {"entityCount", layer.entityCount},
                                              {"plots", layer.plots},
                                              {"colorIndex", layer.colorIndex},
                                              {"locked", layer.locked}}));
    }
    vondi::Json config = vondi::Json::object();
    config["name"] = drawing.name;
    // Fails on a path with a malformed escape, so the viewer calls it once at load, before a page
    // is built.
    config["dxfUrl"] = drawing.dxfUrl();
    config["dxfBytes"] = drawing.dxfBytes;
    config["authorization"] = authorization;
    config["initialSheet"] = sheetNumber;
    config["sheets"] = std::move(sheets);
    config["layers"] = std::move(layers);
    config["theme"] = vondi::Json::object({{"bg", cadColorHex(palette.bg)},
                                           {"fg", cadColorHex(palette.fg)},
                                           {"panel", cadColorHex(palette.panel)},
                                           {"border", cadColorHex(palette.border)},
                                           {"accent", cadColorHex(palette.accent)},
                                           {"muted", cadColorHex(palette.muted)},
                                           {"error", cadColorHex(palette.error)},
                                           {"warn", cadColorHex(palette.warn)}});
    return config;
}

}  // namespace quillory
