#pragma once

// The shape scale shared by every screen: radii in logical pixels.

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

// A rounded rectangle without a side.
struct RoundedShape {
    CornerRadius radius;
    friend constexpr bool operator==(const RoundedShape&, const RoundedShape&) = default;
};

struct AppShape {
    static constexpr double xs = 4;
    static constexpr double sm = 8;
    static constexpr double md = 12;
    static constexpr double lg = 16;
    static constexpr double xl = 24;
    // A fixed value, not half the height: anything up to 1998 high gets round ends.
    static constexpr double pill = 999;

    static constexpr CornerRadius xsBorder = CornerRadius::all(xs);
    static constexpr CornerRadius smBorder = CornerRadius::all(sm);
    static constexpr CornerRadius mdBorder = CornerRadius::all(md);
    static constexpr CornerRadius lgBorder = CornerRadius::all(lg);
    static constexpr CornerRadius xlBorder = CornerRadius::all(xl);
    static constexpr CornerRadius pillBorder = CornerRadius::all(pill);

    static constexpr RoundedShape smRounded{smBorder};
    static constexpr RoundedShape mdRounded{mdBorder};
    static constexpr RoundedShape lgRounded{lgBorder};
    static constexpr RoundedShape xlRounded{xlBorder};
    static constexpr RoundedShape pillRounded{pillBorder};
};

}  // namespace vondi
