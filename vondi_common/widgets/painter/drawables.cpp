#include "vondi_common/widgets/painter/drawables.h"

#include <cmath>
#include <string_view>

namespace vondi::painter {

double clampDrawableScale(double scale) {
    // NaN would pass a plain max; it counts as the smallest scale too.
    return scale >= kMinimumDrawableScale ? scale : kMinimumDrawableScale;
}

std::string_view drawableKindName(const Drawable& drawable) {
    static constexpr std::string_view names[] = {"line",      "arrow",     "doubleArrow", "rectangle",
                                                 "oval",      "freeStyle", "text",        "erase"};
    static_assert(std::variant_size_v<Drawable> == std::size(names));
    return names[drawable.index()];
}

}  // namespace vondi::painter
