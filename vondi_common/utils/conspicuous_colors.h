#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vondi {

// A plain red-green-blue-alpha colour, independent of any UI toolkit.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    // From 0xRRGGBB, fully opaque.
    static constexpr Color fromRgb(std::uint32_t rgb) {
        return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), 255};
    }
    // 0xRRGGBB, alpha left out.
    constexpr std::uint32_t rgb() const {
        return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
    }
    // "#RRGGBB" when opaque, else "#RRGGBBAA", as CSS takes it.
    std::string toHex() const;

    constexpr bool operator==(const Color&) const = default;
};

// Strong colours for telling things apart at a glance. Entries 6 and 17 are
// the same brown.
inline constexpr std::array<Color, 19> conspicuousColors = {
    Color::fromRgb(0xD50000), Color::fromRgb(0x0D47A1), Color::fromRgb(0x1B5E20), Color::fromRgb(0xE65100),
    Color::fromRgb(0x8E24AA), Color::fromRgb(0x006064), Color::fromRgb(0x4E342E), Color::fromRgb(0x4A148C),
    Color::fromRgb(0x880E4F), Color::fromRgb(0x01579B), Color::fromRgb(0x33691E), Color::fromRgb(0xBF360C),
    Color::fromRgb(0xC62828), Color::fromRgb(0x6A1B9A), Color::fromRgb(0x283593), Color::fromRgb(0x1565C0),
    Color::fromRgb(0x2E7D32), Color::fromRgb(0x4E342E), Color::fromRgb(0x424242),
};

// The palette entry at index modulo the palette's length; any integer,
// negative ones included, gives a colour.
Color getColor(std::int64_t index);

}  // namespace vondi
