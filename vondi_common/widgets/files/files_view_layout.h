#pragma once

// Where the file browser's layout changes with its measured size: one plain
// function of the sizes and the controls the host turned on, so every
// threshold is decided in one place and the widgets only follow it.

#include "vondi_common/widgets/files/files_enums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vondi {

// Wide enough for the directory panel; the panel takes this much of the width.
inline constexpr double kFilesDirectoryPanelMinWidth = 640;
inline constexpr double kFilesDirectoryPanelWidth = 240;
// Content at least this wide is a wide layout (the inspector fits).
inline constexpr double kFilesWideContentWidth = 720;
inline constexpr double kFilesRailOnlyBelowWidth = 120;
inline constexpr double kFilesCompactToolbarBelowWidth = 420;
inline constexpr double kFilesToolbarOneRowFromWidth = 520;
inline constexpr double kFilesAddMenuBelowWidth = 780;
inline constexpr double kFilesLabelledButtonsFromWidth = 220;
inline constexpr double kFilesStatsFromSize = 480;
inline constexpr double kFilesSelectionRowFromWidth = 420;
inline constexpr double kFilesCompactEmptyBelowWidth = 320;
inline constexpr double kFilesInspectorWidth = 320;
// Grid tiles: at most this wide, width over height this aspect, 8 apart and 16 from the edges.
inline constexpr double kFilesTileMaxWidth = 240;
inline constexpr double kFilesTileAspect = 0.78;
inline constexpr double kFilesPreviewTileMaxWidth = 320;
inline constexpr double kFilesPreviewTileAspect = 0.72;
inline constexpr double kFilesTileSpacing = 8;
inline constexpr double kFilesGridPadding = 16;

struct FilesLayoutInput {
    double width = 0;
    double height = 0;
    FilesViewMode viewMode = FilesViewMode::gallery;
    bool hasRefresh = false;
    bool showSort = false;
    bool showViewModes = false;
    bool showStats = false;
    // The directory panel takes its width off the listing.
    bool directoryPanel = false;
    // Upload plus the source actions.
    std::size_t addActions = 0;
    // The data holds no folder and no entry: the add actions live in the empty state.
    bool dataEmpty = false;
};

struct FilesLayout {
    bool railOnly = false;
    bool compactToolbar = false;
    // The search field fills one row with the controls at its end; else it sits above them.
    bool toolbarOneRow = false;
    bool refreshButton = false;
    bool sortButton = false;
    bool viewModeToggle = false;
    bool overflowMenu = false;
    // In the overflow menu: refresh, the three modes, the four sort items.
    bool overflowRefresh = false;
    bool overflowModes = false;
    bool overflowSort = false;
    // The add actions in the toolbar: collapsed into one "Add" menu or one button each.
    bool addMenu = false;
    bool addButtons = false;
    // Add buttons and the "Add" menu carry their labels; else icon only with a tooltip.
    bool labelledButtons = false;
    bool wide = false;
    bool statsStrip = false;
    bool selectionOneRow = false;
    bool compactEmptyState = false;
};

inline FilesLayout filesLayout(const FilesLayoutInput& in) {
    FilesLayout out;
    out.railOnly = in.viewMode == FilesViewMode::preview && in.width < kFilesRailOnlyBelowWidth;
    out.compactToolbar = in.width < kFilesCompactToolbarBelowWidth;
    out.toolbarOneRow = in.width >= kFilesToolbarOneRowFromWidth;
    out.refreshButton = !out.compactToolbar && in.hasRefresh;
    out.sortButton = !out.compactToolbar && in.showSort;
    out.viewModeToggle = !out.compactToolbar && in.showViewModes;
    out.overflowRefresh = out.compactToolbar && in.hasRefresh;
    out.overflowModes = out.compactToolbar && in.showViewModes;
    out.overflowSort = out.compactToolbar && in.showSort;
    const bool addsShown = !in.dataEmpty && in.addActions > 0;
    out.addMenu = addsShown && in.addActions > 1 && in.width < kFilesAddMenuBelowWidth;
    out.addButtons = addsShown && !out.addMenu;
    out.overflowMenu = out.overflowRefresh || out.overflowModes || out.overflowSort;
    out.labelledButtons = in.width >= kFilesLabelledButtonsFromWidth;
    const double contentWidth = in.directoryPanel ? in.width - kFilesDirectoryPanelWidth : in.width;
    out.wide = contentWidth >= kFilesWideContentWidth;
    out.statsStrip = in.showStats && in.width >= kFilesStatsFromSize && in.height >= kFilesStatsFromSize;
    out.selectionOneRow = in.width >= kFilesSelectionRowFromWidth;
    out.compactEmptyState = in.width < kFilesCompactEmptyBelowWidth;
    return out;
}

struct FilesGridLayout {
    int columns = 1;
    double tileWidth = 0;
    double tileHeight = 0;
};

// The grid of a listing `width` wide: as few columns as keep every tile within its maximum width.
inline FilesGridLayout filesGridLayout(double width, FilesViewMode mode) {
    const bool preview = mode == FilesViewMode::preview;
    const double maxWidth = preview ? kFilesPreviewTileMaxWidth : kFilesTileMaxWidth;
    const double aspect = preview ? kFilesPreviewTileAspect : kFilesTileAspect;
    const double available = std::max(1.0, width - 2 * kFilesGridPadding);
    FilesGridLayout out;
    out.columns = std::max(1, int(std::ceil((available + kFilesTileSpacing) / (maxWidth + kFilesTileSpacing))));
    out.tileWidth = std::max(1.0, (available - kFilesTileSpacing * (out.columns - 1)) / out.columns);
    out.tileHeight = out.tileWidth / aspect;
    return out;
}

}  // namespace vondi
