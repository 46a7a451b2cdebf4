// The swatch's colour texts on their own, so a fuzz target takes them
// without the widget.

#include "vondi_common/utils/hex_color.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <fmt/format.h>

namespace vondi {

std::optional<std::uint32_t> MeasurementSwatch::parseHex(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return readHexColor(*text);
}

std::string MeasurementSwatch::hexOf(std::uint32_t color) { return fmt::format("#{:06x}", color & 0xFFFFFFu); }

}  // namespace vondi
