#pragma once

// The line-item tree's layout rules by width and its scroll arithmetic.

#include <optional>

namespace quillory {

// Top and bottom inset of the card list: 16 from 360 pixels of width, else 8.
int lineItemCardListInset(double width);
constexpr int kLineItemRootBlockGap = 8;
// Left margin of a dependency banner at the item's level.
constexpr int lineItemBannerMargin(int level) { return (level + 1) * 16; }

struct LineItemOutlineLayout {
    bool canFit = false;
    bool visible = false;
};
// The rail fits from 900 pixels; it shows when there is an outline and the
// preference is yes, or unset from 1200 pixels. Never in the embedded layout.
LineItemOutlineLayout lineItemOutlineLayout(double width, bool hasOutline, std::optional<bool> preference,
                                            bool embedded);

// Index in the card list of a visible row (the mobile header takes position 0).
inline int lineItemListPosition(int rowIndex, bool hasHeader) { return rowIndex + (hasHeader ? 1 : 0); }

// The offset an unbuilt row is estimated at, clamped to [0, maxExtent]; none
// when the extent is not finite or not above 0, or the jump is under half a pixel.
std::optional<double> lineItemEstimateJump(double maxExtent, double current, int index, int rowCount, bool hasHeader);

// The offset that puts a row's top at alignment × viewport height, clamped.
double lineItemAlignedOffset(double current, double rowTop, double viewportTop, double viewportHeight,
                             double alignment, double lower, double upper);

}  // namespace quillory
