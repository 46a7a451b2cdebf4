#pragma once

// Where the wide toolbar puts its three parts (leading part, search field,
// trailing controls) at a given width; no widgets, so the rules are testable
// alone.

namespace vondi {

struct WideToolbarBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WideToolbarBoxes {
    bool twoLines = false;
    WideToolbarBox leading;
    WideToolbarBox search;
    WideToolbarBox trailing;
    int height = 0;
};

struct WideToolbarSizes {
    int width = 0;  // the width allowed
    int leadingWidth = 0;
    int leadingHeight = 0;
    int searchHeight = 0;
    int trailingWidth = 0;
    int trailingHeight = 0;
    bool searchAtEnd = false;  // set when there are scope tabs
};

inline constexpr int kWideToolbarSearchMax = 360;
inline constexpr int kWideToolbarSearchMin = 180;
inline constexpr int kWideToolbarGap = 16;
inline constexpr int kWideToolbarLineGap = 4;

// One line while the search field keeps at least 180 px; otherwise the
// controls move to a second line, flush right.
WideToolbarBoxes wideToolbarLayout(const WideToolbarSizes& sizes);

}  // namespace vondi
