/*
 * Formats colours as hex text and picks palette entries by a wrapped index.
 */
#include "vondi_common/utils/conspicuous_colors.h"

#include <cstdio>

namespace vondi {

std::string Color::toHex() const {
    // Room for "#", eight hex digits and the terminator.
    char text[10];
    if (alpha == 255) {
        std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
    } else {
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", red, green, blue, alpha);
    }
    return text;
}

Color getColor(std::int64_t index) {
    constexpr auto size = static_cast<std::int64_t>(conspicuousColors.size());
    // The remainder takes the sign of index: with 19 entries, -1 stays -1 and becomes 18, the last
    // entry.
    std::int64_t at = index % size;
    if (at < 0) at += size;
    return conspicuousColors[static_cast<std::size_t>(at)];
}

}  // namespace vondi
