#include "vondi_common/theme/appearance/chrome_gradient_surface.h"

#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/theme/appearance/tests/appearance_test_support.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <cstdlib>

namespace {

using appearance_testing::channelDistance;
using appearance_testing::showAndSettle;
using appearance_testing::Snapshot;
using vondi::Alignment;
using vondi::AppChromeScope;
using vondi::ChromeGradientSurface;
using vondi::LinearGradient;

const LinearGradient kRedToBlue{Alignment::centerLeft(), Alignment::centerRight(), {0xFFFF0000u, 0xFF0000FFu},
                                std::nullopt};
const LinearGradient kGreenToBlack{Alignment::topCenter(), Alignment::bottomCenter(), {0xFF00FF00u, 0xFF000000u},
                                   std::nullopt};

class ChromeSurfaces : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    }

    Gtk::Window window;
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL};
    ChromeGradientSurface sidebar{kGreenToBlack};
    ChromeGradientSurface header{kGreenToBlack};

    // A sidebar 150 wide beside a header 250 wide, filling a 400 by 200 window.
    void place() {
        sidebar.set_size_request(150, -1);
        header.set_size_request(250, -1);
        row.pack_start(sidebar, false, false);
        row.pack_start(header, true, true);
        window.add(row);
        showAndSettle(window, 400, 200);
    }
};

TEST_F(ChromeSurfaces, WithoutAScopeTheFallbackCoversEachSurfaceAlone) {
    place();
    EXPECT_FALSE(sidebar.hasScope());
    Snapshot shot(window);
    // Each surface runs its own green-to-black from its own top: both edges match vertically.
    EXPECT_LE(channelDistance(shot.at(5, 2), 0xFF00FF00u), 6);
    EXPECT_LE(channelDistance(shot.at(300, 2), 0xFF00FF00u), 6);
    EXPECT_LE(channelDistance(shot.at(5, 197), 0xFF000000u), 6);
}

TEST_F(ChromeSurfaces, OneScopeGivesOneGradientAcrossTheSharedEdge) {
    AppChromeScope::provide(row, AppChromeScope{kRedToBlue, 200});
    place();
    ASSERT_TRUE(sidebar.hasScope());
    ASSERT_TRUE(header.hasScope());
    Snapshot shot(window);
    // Anchored to the window: red at its left edge, blue at its right.
    EXPECT_LE(channelDistance(shot.at(0, 100), 0xFFFF0000u), 2);
    EXPECT_LE(channelDistance(shot.at(399, 100), 0xFF0000FFu), 2);
    // Across the edge between the two surfaces the colour moves by one step only.
    for (int y : {10, 100, 190}) EXPECT_LE(channelDistance(shot.at(149, y), shot.at(150, y)), 2) << y;
    EXPECT_GT(channelDistance(shot.at(149, 100), shot.at(0, 100)), 60);
}

TEST_F(ChromeSurfaces, BelowTheHeaderTheFirstColourFadesIn) {
    AppChromeScope::provide(row, AppChromeScope{kRedToBlue, 50});
    place();
    Snapshot shot(window);
    // At the window's bottom the first colour covers the header gradient.
    EXPECT_LE(channelDistance(shot.at(399, 199), 0xFFFF0000u), 6);
    // Just below the band the header gradient's clamped colours still show.
    EXPECT_LE(channelDistance(shot.at(399, 52), 0xFF0000FFu), 12);
}

TEST_F(ChromeSurfaces, RepaintsOnlyForADifferentGradientHeightOrSize) {
    AppChromeScope::provide(row, AppChromeScope{kRedToBlue, 64});
    place();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return header.drawCount() > 0; }));
    // The surface's own requests are counted: the server's exposes come when
    // they come (late on a loaded machine) and say nothing about the surface.
    const int settled = header.repaintRequests();

    // Told again of an equal scope, or of the window size it has: nothing to paint.
    AppChromeScope::provideAlways(row, AppChromeScope{kRedToBlue, 64});
    AppChromeScope::provide(row, AppChromeScope{kRedToBlue, 64});
    header.setWindowSize(window.get_allocated_width(), window.get_allocated_height());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(header.repaintRequests(), settled);

    AppChromeScope::provide(row, AppChromeScope{kRedToBlue, 80});
    EXPECT_GT(header.repaintRequests(), settled);
    const int afterHeight = header.repaintRequests();
    AppChromeScope::provide(row, AppChromeScope{kGreenToBlack, 80});
    EXPECT_GT(header.repaintRequests(), afterHeight);
    const int drawn = header.drawCount();
    EXPECT_TRUE(testing_support::pumpUntil([&] { return header.drawCount() > drawn; }));

    const int afterGradient = header.repaintRequests();
    window.resize(420, 200);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return header.repaintRequests() > afterGradient; }));
}

}  // namespace
