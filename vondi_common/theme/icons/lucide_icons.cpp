#include "vondi_common/theme/icons/lucide_icons.h"

#include <fmt/format.h>

#include "vondi_common/theme/icons/icon_glyph.h"

namespace vondi {

GtkWidget* lucideIcon(char32_t codePoint, int size) {
    return makeIconGlyph({kLucideFamily, fmt::format("U+{:04X}", static_cast<std::uint32_t>(codePoint)), "LucideIcons",
                          codePoint, size, "lucide-icon"});
}

}  // namespace vondi
