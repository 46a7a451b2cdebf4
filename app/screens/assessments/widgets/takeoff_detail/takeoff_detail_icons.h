#pragma once

// The Lucide glyphs of the take-off detail panel's blocks, in one list.

namespace quillory::takeoff_icons {

inline constexpr char32_t kHowMany = 0xE14B;        // ruler
inline constexpr char32_t kHowSolid = 0xE1FF;       // shield-check
inline constexpr char32_t kShowOnDrawing = 0xE111;  // map-pin
inline constexpr char32_t kCost = 0xE1BC;           // calculator
inline constexpr char32_t kSettled = 0xE226;        // circle-check
inline constexpr char32_t kUndo = 0xE2A1;           // undo-2
inline constexpr char32_t kDismiss = 0xE06C;        // check
inline constexpr char32_t kShowMarks = 0xE0AC;      // crosshair
inline constexpr char32_t kEditQuantity = 0xE1F9;   // pencil
inline constexpr char32_t kOpenQuestion = 0xE082;   // circle-help

}  // namespace quillory::takeoff_icons
