#include "vondi_common/theme/tokens/box_decoration.h"

#include <fmt/format.h>

namespace vondi {

std::string boxDecorationCss(const BoxDecoration& d) {
    return fmt::format("background-image: none; background-color: {}; {}{}border-radius: {}; box-shadow: {}; ",
                       cssColor(d.color.value_or(kTransparent)), borderCss(d.border), leftBorderCss(d.leftBorder),
                       d.circle ? "9999px" : radiusCss(d.borderRadius.value_or(CornerRadius{})), shadowsCss(d.shadows));
}

std::string borderCss(const std::optional<BorderSide>& side) {
    if (!side) return "border: 0 solid transparent; ";
    return fmt::format("border: {}px solid {}; ", side->width, cssColor(side->color));
}

std::string leftBorderCss(const std::optional<BorderSide>& side) {
    if (!side) return "";
    return fmt::format("border-left: {}px solid {}; ", side->width, cssColor(side->color));
}

std::string radiusCss(const CornerRadius& r) {
    return fmt::format("{}px {}px {}px {}px", r.topLeft, r.topRight, r.bottomRight, r.bottomLeft);
}

std::string shadowsCss(const std::vector<BoxShadow>& shadows) {
    if (shadows.empty()) return "none";
    std::string out;
    for (const auto& s : shadows) {
        out += fmt::format("{}{}px {}px {}px {}px {}", out.empty() ? "" : ", ", s.dx, s.dy, s.blur, s.spread,
                           cssColor(s.color));
    }
    return out;
}

}  // namespace vondi
