#pragma once

// The visual styles and gradient directions, stored by their value names.

#include <optional>
#include <string_view>

namespace vondi {

enum class AppStyle { material, cupertino, neumorphic };

enum class GradientDirection { vertical, horizontal, diagonalTLBR, diagonalTRBL };

constexpr std::string_view appStyleName(AppStyle style) {
    switch (style) {
    case AppStyle::material: return "material";
    case AppStyle::cupertino: return "cupertino";
    case AppStyle::neumorphic: return "neumorphic";
    }
    return "cupertino";
}

constexpr std::optional<AppStyle> appStyleFromName(std::string_view name) {
    for (auto style : {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic}) {
        if (appStyleName(style) == name) return style;
    }
    return std::nullopt;
}

constexpr std::string_view gradientDirectionName(GradientDirection direction) {
    switch (direction) {
    case GradientDirection::vertical: return "vertical";
    case GradientDirection::horizontal: return "horizontal";
    case GradientDirection::diagonalTLBR: return "diagonalTLBR";
    case GradientDirection::diagonalTRBL: return "diagonalTRBL";
    }
    return "vertical";
}

constexpr std::optional<GradientDirection> gradientDirectionFromName(std::string_view name) {
    for (auto direction : {GradientDirection::vertical, GradientDirection::horizontal,
                           GradientDirection::diagonalTLBR, GradientDirection::diagonalTRBL}) {
        if (gradientDirectionName(direction) == name) return direction;
    }
    return std::nullopt;
}

}  // namespace vondi
