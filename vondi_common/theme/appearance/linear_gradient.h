#pragma once

// A drawable linear gradient: colours (0xAARRGGBB), optional stops and the
// axis between two alignment points of the painted rectangle.

#include <cstdint>
#include <optional>
#include <vector>

namespace vondi {

// A point of a rectangle: -1 is the left (top) edge, 0 the centre, 1 the right (bottom) edge.
struct Alignment {
    double x = 0;
    double y = 0;
    friend bool operator==(const Alignment&, const Alignment&) = default;

    static constexpr Alignment topLeft() { return {-1, -1}; }
    static constexpr Alignment topCenter() { return {0, -1}; }
    static constexpr Alignment topRight() { return {1, -1}; }
    static constexpr Alignment centerLeft() { return {-1, 0}; }
    static constexpr Alignment centerRight() { return {1, 0}; }
    static constexpr Alignment bottomLeft() { return {-1, 1}; }
    static constexpr Alignment bottomCenter() { return {0, 1}; }
    static constexpr Alignment bottomRight() { return {1, 1}; }
};

struct LinearGradient {
    Alignment begin = Alignment::topCenter();
    Alignment end = Alignment::bottomCenter();
    std::vector<std::uint32_t> colors;
    // None spaces the colours evenly.
    std::optional<std::vector<double>> stops;

    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

}  // namespace vondi
