// A split view in a window: panes laid out by weight, the divider drawn by
// state through a pointer drag, and the layout stored once the drag ends.
#include "app/core/layout/resizable_divider.h"
#include "app/core/layout/split_layout_memory.h"
#include "engine/async/clock.h"
#include "engine/ui/split_view.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm/bin.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::ui::SplitArea;
using engine::ui::SplitAxis;
using engine::ui::SplitViewController;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;

// Checks the pane lengths as a pure rule with dividers of 8 px. In "fixed and flex" two dividers
// leave 616 - 16 = 600, the fixed pane takes 200, and the remaining 400 is split 1 to 3 into 100
// and 300.
TEST(SplitPaneLengths, FixedFirstThenByWeight) {
    struct Case {
        const char* what;
        std::vector<SplitArea> areas;
        int length;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"two equal", {{.flex = 1}, {.flex = 1}}, 808, {400, 400}},
        {"weights", {{.flex = 0.25}, {.flex = 0.75}}, 408, {100, 300}},
        {"fixed and flex", {{.size = 200}, {.flex = 1}, {.flex = 3}}, 616, {200, 100, 300}},
        {"no weight counts as one", {{}, {.flex = 1}}, 108, {50, 50}},
        {"rounding leaves no gap", {{.flex = 1}, {.flex = 1}, {.flex = 1}}, 116, {33, 34, 33}},
        {"fixed larger than the room", {{.size = 500}, {.flex = 1}}, 108, {500, 0}},
        {"all weights zero", {{.flex = 0}, {.flex = 0}}, 108, {0, 0}},
    };
    // For three equal panes in 100 px the edges fall at 33.3, 66.7 and 100; rounded to 33, 67 and
    // 100 they give 33, 34 and 33, which still add up to 100.
    for (const Case& c : cases) EXPECT_EQ(engine::ui::splitPaneLengths(c.areas, c.length, 8), c.expected) << c.what;
}

// Gives each test an empty preferences store in its own temporary folder, so what is found there
// was written by that test.
class SplitViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        gchar* made = g_dir_make_tmp("split-view-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(dir / "preferences.json"));
    }
    void TearDown() override {
        vondi::Preferences::setInstance(nullptr);
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
};

// Follows one divider through hover, drag, release and hover again. The window's 808 px less the 8
// px divider leave 800 for the panes, so 80 px of drag is 0.1 of the total weight of 1.
TEST_F(SplitViewWindow, ADragResizesThePanesAndStoresOnceAtItsEnd) {
    // The divider's changes advance only when the test moves this clock, so looks part way through
    // can be compared exactly.
    engine::ScopedVirtualClock clock;
    vondi::AppThemeData theme;
    theme.colorScheme.primary = 0xFF2196F3u;
    theme.divider = 0x1F000000u;
    auto controller = std::make_shared<SplitViewController>(
        std::vector<SplitArea>{{.flex = 0.5, .minimum = 0.2}, {.flex = 0.5, .minimum = 0.2}});
    quillory::SplitLayoutMemory memory(controller, "damage_assessment.details_tab");

    struct Built {
        SplitAxis axis;
        std::size_t index;
        bool dragging;
        bool highlighted;
        int thickness;
    };
    // What the callbacks below capture by reference is declared before the window, and so outlives
    // it.
    std::vector<Built> built;
    std::vector<std::size_t> ended;
    // Empty until a drag ends; it then holds the save for the test to run to completion.
    std::optional<engine::Future<void>> saving;
    int notified = 0;
    auto listening = controller->addListener([&] { ++notified; });

    engine::ui::SplitViewOptions options;
    options.dividerBuilder = [&](SplitAxis axis, std::size_t index, bool dragging, bool highlighted) {
        Gtk::Widget* divider = quillory::buildResizableDivider(axis, dragging, highlighted, theme);
        int w = 0;
        int h = 0;
        divider->get_size_request(w, h);
        // The width is the thickness here, as the panes lie side by side.
        built.push_back({axis, index, dragging, highlighted, w});
        return divider;
    };
    options.onDividerDragEnd = [&](std::size_t index) {
        ended.push_back(index);
        saving = memory.save();
    };
    auto* left = Gtk::manage(new Gtk::Label("left"));
    auto* right = Gtk::manage(new Gtk::Label("right"));
    Gtk::Window window;
    window.set_default_size(808, 300);
    window.add(*engine::ui::makeSplitView(controller, {left, right}, options));
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return left->get_allocated_width() > 1; }));
    // Half of 800; the right pane then begins after the divider, at 400 + 8.
    EXPECT_EQ(left->get_allocated_width(), 400);
    EXPECT_EQ(right->get_allocation().get_x(), 408);

    Gtk::Widget* slot = findByName(window, "split_divider_0");
    ASSERT_TRUE(slot);
    // One divider between two panes, built once; the last checks make sure it was never built
    // again.
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built.back().axis, SplitAxis::vertical);
    EXPECT_EQ(built.back().thickness, 1);
    // The view keeps the divider it built and hands it each new state.
    Gtk::Widget* divider = dynamic_cast<Gtk::Bin*>(slot)->get_child();
    auto drawn = [&] { return *quillory::drawnResizableDividerLook(*divider); };
    // Lets a full 150 ms pass, so the change under way has reached its end.
    auto settled = [&] {
        clock->advance(std::chrono::milliseconds(150));
        return drawn();
    };
    const quillory::ResizableDividerLook idle{1, 0x1F000000u};
    const quillory::ResizableDividerLook hovered{4, 0x802196F3u};
    const quillory::ResizableDividerLook dragged{4, 0xFF2196F3u};
    EXPECT_EQ(drawn(), idle);

    // The pointer crosses the divider at mid height; x is a point of the window.
    testing_support::InputDriver input(window);
    const double middle = input.at(*slot).x;
    // The middle of the 8 px after 400. Asserted, since the pointer positions below are worked out
    // from it.
    ASSERT_EQ(middle, 404);
    const auto at = [&](double x) { return testing_support::WindowPoint{x, 150}; };
    input.move(at(200));
    input.move(at(404));
    EXPECT_EQ(drawn(), idle);  // the change starts from the old look
    clock->advance(std::chrono::milliseconds(75));
    // Thickness: (1 + 4) / 2 = 2.5. Alpha: 0x1F and 0x80 are 31 and 128, halfway 79.5, rounded to
    // 80 or 0x50. Red goes from 0 to 33, so 16.5 becomes 17 or 0x11.
    EXPECT_EQ(drawn(), (quillory::ResizableDividerLook{2.5, 0x50114B7Au}));  // half way, each channel
    EXPECT_EQ(settled(), hovered);
    int w = 0;
    int h = 0;
    divider->get_size_request(w, h);
    EXPECT_EQ(w, 4);

    input.press(at(404));
    EXPECT_EQ(settled(), dragged);
    input.move(at(444));  // 40 px of 800: 0.05 of the weight
    input.move(at(484));
    // From 404 to 484 is 80 px, so 0.1 moves from the right pane to the left.
    EXPECT_NEAR(*controller->areas()[0].flex, 0.6, 1e-9);
    EXPECT_NEAR(*controller->areas()[1].flex, 0.4, 1e-9);
    input.move(at(1404));  // far past the end and out of the window: the right pane keeps its minimum
    EXPECT_NEAR(*controller->areas()[1].flex, 0.2, 1e-9);
    // Back within the bounds the weights follow the pointer again; the stored 0.6 below shows that
    // the overshoot left no shift.
    input.move(at(484));
    // One for each of the four moves since the press, which itself changes no weight.
    EXPECT_EQ(notified, 4);
    EXPECT_TRUE(ended.empty());  // nothing stored while dragging
    EXPECT_FALSE(runUntilComplete(vondi::Preferences::instance()->getString("split_layout.damage_assessment.details_tab")));

    input.release(at(484));
    // Reported once, with the divider's index, and only on release.
    EXPECT_EQ(ended, std::vector<std::size_t>{0});
    ASSERT_TRUE(saving);
    runUntilComplete(*saving);
    const vondi::Json stored = vondi::Json::parse(
        *runUntilComplete(vondi::Preferences::instance()->getString("split_layout.damage_assessment.details_tab")));
    // Within a tolerance, as the weight comes out of floating-point arithmetic on pixels.
    EXPECT_NEAR(stored[0].get<double>(), 0.6, 1e-9);

    // Laid out again, the divider is under the pointer where the drag ended.
    ASSERT_TRUE(pumpUntil([&] { return left->get_allocated_width() == 480; }));
    // The left pane is now 0.6 * 800 = 480 wide, so the divider's middle is at 484.
    EXPECT_EQ(input.at(*slot).x, 484);
    input.move(at(484));
    EXPECT_EQ(settled(), hovered);
    // Off the divider, which starts the change back from 4 px to 1.
    input.move(at(700));
    // Left half way through the change back: a new state starts from there.
    clock->advance(std::chrono::milliseconds(75));
    input.move(at(484));
    // Halfway back is 2.5; the clock hasn't moved since the pointer returned, so the new change
    // must begin at that thickness rather than jump to 4 or 1.
    EXPECT_EQ(drawn().thickness, 2.5);
    input.move(at(700));
    EXPECT_EQ(settled(), idle);
    // The size request follows the drawn thickness back down, so the layout sees the thin line
    // too.
    divider->get_size_request(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(built.size(), 1u);
    // The same widget served every state, so a pointer to it stays good through a drag.
    EXPECT_EQ(dynamic_cast<Gtk::Bin*>(slot)->get_child(), divider);
}

}  // namespace
