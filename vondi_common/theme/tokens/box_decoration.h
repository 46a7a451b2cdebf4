#pragma once

// What a box is drawn with: fill, border, corners and shadows.

#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct BorderSide {
    Argb color = 0xFF000000u;
    double width = 1;
    friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

struct BoxShadow {
    Argb color = 0;
    double dx = 0;
    double dy = 0;
    double blur = 0;
    double spread = 0;
    friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// A decoration without a border, radius or shadow has none; a circle ignores the radius.
struct BoxDecoration {
    std::optional<Argb> color;
    std::optional<BorderSide> border;
    std::optional<CornerRadius> borderRadius;
    bool circle = false;
    std::vector<BoxShadow> shadows;
    // A border on the left edge only (a lit row's bar), drawn over `border`'s left side.
    std::optional<BorderSide> leftBorder = std::nullopt;
    friend bool operator==(const BoxDecoration&, const BoxDecoration&) = default;
};

// The decoration as CSS declarations (background, border, radius, box-shadow)
// for one widget's own provider; every property is set, so nothing of the
// toolkit theme's look shows through.
std::string boxDecorationCss(const BoxDecoration& decoration);

// Its pieces, for the theme stylesheet too: "border: …; " (no side: none
// drawn), the four corners as "tlpx trpx brpx blpx", the shadows as a
// box-shadow value ("none" when there are none).
std::string borderCss(const std::optional<BorderSide>& side);
// "border-left: …; " for a left-only border; "" without one.
std::string leftBorderCss(const std::optional<BorderSide>& side);
std::string radiusCss(const CornerRadius& radius);
std::string shadowsCss(const std::vector<BoxShadow>& shadows);

}  // namespace vondi
