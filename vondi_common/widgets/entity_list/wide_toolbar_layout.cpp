/*
 * Computes the boxes of the toolbar's three parts from their sizes alone. It first decides between
 * one line and two by the room left for the search field, then sets horizontal places, and last
 * centres the parts vertically in their line.
 */
#include "vondi_common/widgets/entity_list/wide_toolbar_layout.h"

#include <algorithm>

namespace vondi {

WideToolbarBoxes wideToolbarLayout(const WideToolbarSizes& s) {
    WideToolbarBoxes out;
    const int gap = s.leadingWidth > 0 ? kWideToolbarGap : 0;
    const int room = s.width - s.leadingWidth - gap - s.trailingWidth;
    out.twoLines = room < kWideToolbarSearchMin;
    // With leading 100 and trailing 200, a width of 600 leaves 600 - 100 - 16 - 200 = 284 on one
    // line. A width of 480 leaves 164, below 180, so the controls move down and the search gets
    // 364, capped at 360. The lower bound 0 prevents a negative width.
    const int searchWidth =
        std::clamp(out.twoLines ? s.width - s.leadingWidth - gap : room, 0, kWideToolbarSearchMax);
    int searchX = s.leadingWidth + gap;
    if (s.searchAtEnd) searchX = out.twoLines ? s.width - searchWidth : s.width - s.trailingWidth - searchWidth;
    const int trailingX = s.width - s.trailingWidth;

    int firstLine = std::max(s.leadingHeight, s.searchHeight);
    // On two lines the controls' height must not stretch the first line.
    if (!out.twoLines) firstLine = std::max(firstLine, s.trailingHeight);
    out.leading = {0, (firstLine - s.leadingHeight) / 2, s.leadingWidth, s.leadingHeight};
    out.search = {searchX, (firstLine - s.searchHeight) / 2, searchWidth, s.searchHeight};
    if (out.twoLines) {
        out.trailing = {trailingX, firstLine + kWideToolbarLineGap, s.trailingWidth, s.trailingHeight};
        out.height = firstLine + kWideToolbarLineGap + s.trailingHeight + kWideToolbarLineGap;
    } else {
        out.trailing = {trailingX, (firstLine - s.trailingHeight) / 2, s.trailingWidth, s.trailingHeight};
        out.height = firstLine;
    }
    return out;
}

}  // namespace vondi
