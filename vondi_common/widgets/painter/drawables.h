#pragma once

// The free-hand painter's drawables as plain values: what is drawn, where and
// with which paint, in canvas coordinates (a host that zooms maps them
// itself). Made with their defaults and copied with changes; the painter
// widget and its controller draw and edit them.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vondi::painter {

struct Offset {
    double x = 0;
    double y = 0;

    bool operator==(const Offset&) const = default;
};

struct Extent {
    double width = 0;
    double height = 0;

    bool operator==(const Extent&) const = default;
};

enum class PaintStyle { stroke, fill };

// Colours are 32-bit ARGB.
struct Paint {
    std::uint32_t color = 0xFF000000u;
    double strokeWidth = 1;
    PaintStyle style = PaintStyle::stroke;

    bool operator==(const Paint&) const = default;
};

struct TextStyle {
    double fontSize = 14;
    int fontWeight = 400;
    std::uint32_t color = 0xFF000000u;

    bool operator==(const TextStyle&) const = default;
};

// The smallest scale of a shape: a shape never shrinks to nothing.
inline constexpr double kMinimumDrawableScale = 0.001;
double clampDrawableScale(double scale);

// A straight shape about its centre: line, arrow or double arrow.
template <typename Kind>
struct LinearDrawable {
    Offset position;
    double length = 0;
    // Radians, clockwise from +x.
    double rotationAngle = 0;
    double scale = 1;
    Paint paint;

    bool operator==(const LinearDrawable&) const = default;
};

// A boxed shape about its centre: rectangle or oval.
template <typename Kind>
struct BoxDrawable {
    Offset position;
    Extent size;
    double rotationAngle = 0;
    double scale = 1;
    Paint paint;

    bool operator==(const BoxDrawable&) const = default;
};

struct LineKind {};
struct ArrowKind {};
struct DoubleArrowKind {};
struct RectangleKind {};
struct OvalKind {};

using LineDrawable = LinearDrawable<LineKind>;
using ArrowDrawable = LinearDrawable<ArrowKind>;
using DoubleArrowDrawable = LinearDrawable<DoubleArrowKind>;
using RectangleDrawable = BoxDrawable<RectangleKind>;
using OvalDrawable = BoxDrawable<OvalKind>;

// A free-hand stroke through its points.
struct FreeStyleDrawable {
    std::vector<Offset> path;
    std::uint32_t color = 0xFF000000u;
    double strokeWidth = 1;

    bool operator==(const FreeStyleDrawable&) const = default;
};

// A stroke that erases what lies under it; never saved.
struct EraseDrawable {
    std::vector<Offset> path;
    double strokeWidth = 1;

    bool operator==(const EraseDrawable&) const = default;
};

struct TextDrawable {
    Offset position;
    std::string text;
    TextStyle style;
    double rotationAngle = 0;
    double scale = 1;

    bool operator==(const TextDrawable&) const = default;
};

using Drawable = std::variant<LineDrawable, ArrowDrawable, DoubleArrowDrawable, RectangleDrawable, OvalDrawable,
                              FreeStyleDrawable, TextDrawable, EraseDrawable>;

// "line", "arrow", "doubleArrow", "rectangle", "oval", "freeStyle", "text", "erase".
std::string_view drawableKindName(const Drawable& drawable);

}  // namespace vondi::painter
