#pragma once

// The drawing page's configuration built from the backend's description of a
// CAD drawing: no widgets, so the fuzz target builds it as it is.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <string>

namespace quillory {

struct CadDrawing;

// The theme's colours the drawing page paints with, each ARGB.
struct CadPalette {
    std::uint32_t bg = 0;
    std::uint32_t fg = 0;
    std::uint32_t panel = 0;
    std::uint32_t border = 0;
    std::uint32_t accent = 0;
    std::uint32_t muted = 0;
    std::uint32_t error = 0;
    std::uint32_t warn = 0;
};

// "#rrggbb" of an ARGB colour, alpha dropped.
std::string cadColorHex(std::uint32_t argb);
// The drawing page's configuration, keys in the page's order.
vondi::Json cadDrawingConfig(const CadDrawing& drawing, const std::string& authorization, std::int64_t sheetNumber,
                             const CadPalette& palette);

}  // namespace quillory
