#include "vondi_common/theme/tokens/box_decoration.h"

#include <fmt/format.h>

namespace vondi {

std::string boxDecorationCss(const BoxDecoration& d) {
    std::string out = "background-image: none; ";
    out += fmt::format("background-color: {}; ", cssColor(d.color.value_or(kTransparent)));
    if (d.border) {
        out += fmt::format("border: {}px solid {}; ", d.border->width, cssColor(d.border->color));
    } else {
        out += "border: 0 solid transparent; ";
    }
    if (d.circle) {
        out += "border-radius: 9999px; ";
    } else {
        const CornerRadius r = d.borderRadius.value_or(CornerRadius{});
        out += fmt::format("border-radius: {}px {}px {}px {}px; ", r.topLeft, r.topRight, r.bottomRight, r.bottomLeft);
    }
    if (d.shadows.empty()) {
        out += "box-shadow: none; ";
    } else {
        std::string shadows;
        for (const auto& s : d.shadows) {
            shadows += fmt::format("{}{}px {}px {}px {}px {}", shadows.empty() ? "" : ", ", s.dx, s.dy, s.blur, s.spread,
                                   cssColor(s.color));
        }
        out += fmt::format("box-shadow: {}; ", shadows);
    }
    return out;
}

}  // namespace vondi
