// The browser's size thresholds as one table: each row a measured size and
// the controls turned on, and the layout decisions it must give.
#include "vondi_common/widgets/files/files_view_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vondi {
namespace {

// Runs filesLayout and filesGridLayout over sizes on both sides of their thresholds, so that a
// shifted limit shows up in a named row. Small builders fill a FilesLayoutInput from a width and
// switch on one group of options, and each row pairs that input with a lambda holding its
// expectations. One loop computes the layout and hands it to the lambda. The second test treats
// the tile grid the same way, checking the column count and then that tiles, gaps and padding add
// up to the given width.
struct LayoutCase {
    std::string name;
    FilesLayoutInput input;
    std::function<void(const FilesLayout&)> check;
};

// The default height of 800 is well above the 480 at which the stats strip fits, so rows that give
// only a width test width alone.
FilesLayoutInput sized(double width, double height = 800) {
    FilesLayoutInput in;
    in.width = width;
    in.height = height;
    return in;
}

// All three controls are on so that 419 has something to fold: with none of them, as in the row
// for 300, the toolbar is compact but there is no overflow menu.
FilesLayoutInput withControls(double width) {
    FilesLayoutInput in = sized(width);
    in.hasRefresh = true;
    in.showSort = true;
    in.showViewModes = true;
    return in;
}

// The count matters as well as the width: three adds at 779 become a menu, while one add at 300
// still gets its button.
FilesLayoutInput withAdds(double width, std::size_t adds) {
    FilesLayoutInput in = sized(width);
    in.addActions = adds;
    return in;
}

FilesLayoutInput preview(double width) {
    FilesLayoutInput in = sized(width);
    in.viewMode = FilesViewMode::preview;
    return in;
}

// The panel takes its share of the width before the wide decision, which is why 900 passes without
// it and fails with it.
FilesLayoutInput panel(double width) {
    FilesLayoutInput in = sized(width);
    in.directoryPanel = true;
    return in;
}

// Height is a required argument here because both sides must reach 480: 479 in either one hides
// the strip.
FilesLayoutInput stats(double width, double height) {
    FilesLayoutInput in = sized(width, height);
    in.showStats = true;
    return in;
}

TEST(FilesViewLayout, ThresholdsFollowTheMeasuredSize) {
    const std::vector<LayoutCase> cases = {
        {"preview 119 is the rail alone", preview(119), [](const FilesLayout& l) { EXPECT_TRUE(l.railOnly); }},
        {"preview 120 keeps the panel", preview(120), [](const FilesLayout& l) { EXPECT_FALSE(l.railOnly); }},
        {"gallery 100 is never the rail", sized(100), [](const FilesLayout& l) { EXPECT_FALSE(l.railOnly); }},
        {"419 folds every control into the overflow", withControls(419),
         [](const FilesLayout& l) {
             EXPECT_TRUE(l.compactToolbar);
             EXPECT_TRUE(l.overflowMenu);
             EXPECT_TRUE(l.overflowRefresh && l.overflowModes && l.overflowSort);
             EXPECT_FALSE(l.refreshButton || l.sortButton || l.viewModeToggle);
         }},
        {"420 shows the three controls", withControls(420),
         [](const FilesLayout& l) {
             EXPECT_FALSE(l.compactToolbar);
             EXPECT_FALSE(l.overflowMenu);
             EXPECT_TRUE(l.refreshButton && l.sortButton && l.viewModeToggle);
         }},
        {"an empty overflow is left out", sized(300),
         [](const FilesLayout& l) {
             EXPECT_TRUE(l.compactToolbar);
             EXPECT_FALSE(l.overflowMenu);
         }},
        {"519 puts the field above", withControls(519), [](const FilesLayout& l) { EXPECT_FALSE(l.toolbarOneRow); }},
        {"520 is one row", withControls(520), [](const FilesLayout& l) { EXPECT_TRUE(l.toolbarOneRow); }},
        {"three adds at 779 collapse", withAdds(779, 3),
         [](const FilesLayout& l) {
             EXPECT_TRUE(l.addMenu);
             EXPECT_FALSE(l.addButtons);
         }},
        {"three adds at 780 are buttons", withAdds(780, 3),
         [](const FilesLayout& l) {
             EXPECT_FALSE(l.addMenu);
             EXPECT_TRUE(l.addButtons);
         }},
        {"one add below 780 is a button", withAdds(300, 1),
         [](const FilesLayout& l) {
             EXPECT_FALSE(l.addMenu);
             EXPECT_TRUE(l.addButtons);
         }},
        {"no adds with empty data", [] {
             // One add gets its button even at 300, so at 1000 it is dataEmpty alone that removes
             // it.
             FilesLayoutInput in = withAdds(1000, 1);
             in.dataEmpty = true;
             return in;
         }(),
         [](const FilesLayout& l) { EXPECT_FALSE(l.addMenu || l.addButtons); }},
        {"219 is icon only", withAdds(219, 1), [](const FilesLayout& l) { EXPECT_FALSE(l.labelledButtons); }},
        {"220 is labelled", withAdds(220, 1), [](const FilesLayout& l) { EXPECT_TRUE(l.labelledButtons); }},
        {"1000 with the panel is wide", panel(1000), [](const FilesLayout& l) { EXPECT_TRUE(l.wide); }},
        {"900 with the panel is not", panel(900), [](const FilesLayout& l) { EXPECT_FALSE(l.wide); }},
        {"900 without the panel is wide", sized(900), [](const FilesLayout& l) { EXPECT_TRUE(l.wide); }},
        {"stats 480 x 480", stats(480, 480), [](const FilesLayout& l) { EXPECT_TRUE(l.statsStrip); }},
        {"stats 479 wide", stats(479, 480), [](const FilesLayout& l) { EXPECT_FALSE(l.statsStrip); }},
        {"stats 479 high", stats(480, 479), [](const FilesLayout& l) { EXPECT_FALSE(l.statsStrip); }},
        {"stats off", sized(1000, 1000), [](const FilesLayout& l) { EXPECT_FALSE(l.statsStrip); }},
        {"selection 419 stacks", sized(419), [](const FilesLayout& l) { EXPECT_FALSE(l.selectionOneRow); }},
        {"selection 420 is one row", sized(420), [](const FilesLayout& l) { EXPECT_TRUE(l.selectionOneRow); }},
        {"empty 319 compact", sized(319), [](const FilesLayout& l) { EXPECT_TRUE(l.compactEmptyState); }},
        {"empty 320 full", sized(320), [](const FilesLayout& l) { EXPECT_FALSE(l.compactEmptyState); }},
    };
    // The lambdas don't know which row they belong to, so the trace adds the row's name to a
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(filesLayout(c.input));
    }
}

TEST(FilesViewLayout, GridTilesStayWithinTheirWidthAndHoldTheirAspect) {
    struct GridCase {
        double width;
        FilesViewMode mode;
        int columns;
    };
    // 16 around and 8 between: 32 + 3 * 240 + 2 * 8 = 768 holds three tiles of 240 exactly.
    for (const GridCase& c : {GridCase{768, FilesViewMode::gallery, 3}, GridCase{769, FilesViewMode::gallery, 4},
                              GridCase{200, FilesViewMode::gallery, 1}, GridCase{1000, FilesViewMode::preview, 3},
                              GridCase{1008, FilesViewMode::preview, 3}, GridCase{1009, FilesViewMode::preview, 4}}) {
        SCOPED_TRACE(std::to_string(c.width));
        const FilesGridLayout grid = filesGridLayout(c.width, c.mode);
        const bool preview = c.mode == FilesViewMode::preview;
        EXPECT_EQ(grid.columns, c.columns);
        // An upper bound only: one pixel past a full row adds a column, and the tiles shrink to
        // share the width.
        EXPECT_LE(grid.tileWidth, preview ? 320 : 240);
        // Works the width back from the tiles: at 769 in the gallery, four columns give (769 - 32
        // - 3 * 8) / 4 = 178.25 each, with nothing left over.
        EXPECT_NEAR(grid.tileWidth * grid.columns + 8 * (grid.columns - 1) + 32, c.width, 1e-9);
        EXPECT_NEAR(grid.tileWidth / grid.tileHeight, preview ? 0.72 : 0.78, 1e-9);
    }
}

}  // namespace
}  // namespace vondi
