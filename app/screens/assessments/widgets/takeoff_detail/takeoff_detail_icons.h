#pragma once

// The Lucide glyphs of the take-off detail panel's blocks, in one list.

namespace quillory::takeoff_icons {

inline constexpr char32_t kHowMany = 0xE1D4;
inline constexpr char32_t kHowSolid = 0xE19E;
inline constexpr char32_t kShowOnDrawing = 0xE0CB;
inline constexpr char32_t kCost = 0xE0E8;
inline constexpr char32_t kSettled = 0xE070;

}  // namespace quillory::takeoff_icons
