#pragma once

namespace vondi {

// Corner radii in logical pixels.
struct CornerRadius {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    static constexpr CornerRadius all(double radius) { return {radius, radius, radius, radius}; }
    friend constexpr bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

struct AppShape {
    // Badges, chips and small fields.
    static constexpr CornerRadius smBorder = CornerRadius::all(8);
};

}  // namespace vondi
