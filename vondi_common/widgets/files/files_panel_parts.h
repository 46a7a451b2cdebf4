#pragma once

// Pieces the side panels, bars and pickers share: a decoration as a painted
// box's look, the upper-case section label, and outlined buttons with a glyph.

#include "vondi_common/theme/tokens/argb.h"

#include <functional>
#include <string>

namespace Gtk {
class Button;
class Label;
class Widget;
}  // namespace Gtk

namespace vondi {

struct BoxDecoration;
struct DocBoxLook;

// Fill, border and the top-left radius of a decoration (fallbackRadius without one).
DocBoxLook decorationLook(const BoxDecoration& decoration, double fallbackRadius = 8);
// Upper case, small label, semi-bold, 55 %, spacing 1.2.
Gtk::Label* panelSectionLabel(const std::string& text, const char* name);
// The text such a label shows for text.
std::string panelSectionText(const std::string& text);
// An outlined button with a glyph (size iconSize) before its label; color tints glyph, text and border.
Gtk::Button* outlinedGlyphButton(char32_t glyph, int iconSize, const std::string& label, Argb color, const char* name,
                                 std::function<void()> onClick);
// A compact glyph-only button with a tooltip.
Gtk::Button* compactGlyphButton(char32_t glyph, int size, Argb color, const std::string& tooltip, const char* name,
                                std::function<void()> onClick);

// Glyphs of the panels and pickers.
inline constexpr char32_t kPanelCloseGlyph = 0xE1B2;         // x
inline constexpr char32_t kPanelPlusGlyph = 0xE13D;          // plus
inline constexpr char32_t kPanelChevronLeftGlyph = 0xE06E;   // chevron-left
inline constexpr char32_t kPanelChevronRightGlyph = 0xE06F;  // chevron-right
inline constexpr char32_t kPanelChevronDownGlyph = 0xE06D;   // chevron-down
inline constexpr char32_t kPanelFileTextGlyph = 0xE0CC;      // file-text
inline constexpr char32_t kPanelFileGlyph = 0xE0C0;          // file
inline constexpr char32_t kPanelStorageGlyph = 0xE0ED;       // hard-drive
inline constexpr char32_t kPanelCalendarGlyph = 0xE063;      // calendar
inline constexpr char32_t kPanelHashGlyph = 0xE0EF;          // hash
inline constexpr char32_t kPanelEyeGlyph = 0xE0BA;           // eye
inline constexpr char32_t kPanelShareGlyph = 0xE156;         // share-2
inline constexpr char32_t kPanelSparklesGlyph = 0xE412;      // sparkles
inline constexpr char32_t kPanelListGlyph = 0xE106;          // list
inline constexpr char32_t kPanelGridGlyph = 0xE0FF;          // layout-grid
inline constexpr char32_t kPanelSearchGlyph = 0xE151;        // search
inline constexpr char32_t kPanelRefreshGlyph = 0xE145;       // refresh-cw
inline constexpr char32_t kPanelAssessmentsGlyph = 0xE086;   // clipboard-list
inline constexpr char32_t kPanelRecordsGlyph = 0xE118;       // mic
inline constexpr char32_t kPanelUploadGlyph = 0xE19E;        // upload

}  // namespace vondi
