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
inline constexpr char32_t kExplain = 0xE1C2;        // lightbulb
inline constexpr char32_t kExplainButton = 0xE412;  // sparkles
inline constexpr char32_t kMessages = 0xE117;       // message-square
inline constexpr char32_t kChildren = 0xE408;       // list-tree
inline constexpr char32_t kScope = 0xE1D9;          // scan
inline constexpr char32_t kLocked = 0xE10B;         // lock
inline constexpr char32_t kWarning = 0xE193;        // triangle-alert
inline constexpr char32_t kOpenTodo = 0xE06F;       // chevron-right

}  // namespace quillory::takeoff_icons
