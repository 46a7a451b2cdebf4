/*
 * Drags a tab by pointer over a pane wrapped in a drop target and checks the zone shown, the size
 * of its overlay and the callback the drop ends in. The host builds a window with a tab bar, where
 * the drag starts, above the pane; the callbacks of both write to one log, whose first word tells
 * who took the drop. Two further tests leave the pointer out: one replaces the pane's child and
 * follows the old one's lifetime, the other asks the zone function directly at its borders.
 */
#include "vondi_common/widgets/workbench/workbench_pane_drop_target.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"
#include "workbench_test_support.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using Drag = WorkbenchTabDrag<std::string>;

// With unset the target gets no canSplit function at all; no and yes give it one with that answer.
// The cases below expect unset to behave like no, with the centre as the only zone.
enum class SplitRule { unset, no, yes };

// A tab bar above a 1000 x 600 pane wrapped in a drop target.
class PaneHost {
public:
    explicit PaneHost(SplitRule rule) {
        workbench_test::useIconFonts();
        WorkbenchTabBarSettings<std::string> bar;
        bar.paneId = "p2";
        bar.keyPrefix = "p2";
        bar.tabs = {{"x", "x", "Tab x", "description", true, false, false}};
        bar.onDrop = [this](const Drag& drag, std::optional<int>) { log.push_back("bar " + drag.tab); };
        column.pack_start(*Gtk::manage(new WorkbenchTabBar<std::string>(std::move(bar))), false, false);

        auto* content = Gtk::manage(new Gtk::Label("Open or drag a tab into this panel"));
        WorkbenchPaneDropTargetSettings<std::string> pane;
        pane.child = content;
        pane.keyPrefix = "takeoff";
        pane.onDropCenter = [this](const Drag& drag) { log.push_back("center " + drag.tab + " from " + drag.fromPane); };
        pane.onSplit = [this](const Drag& drag, WorkbenchSplitSide side) {
            log.push_back(std::string(side == WorkbenchSplitSide::left ? "left " : "right ") + drag.tab);
        };
        if (rule != SplitRule::unset) pane.canSplit = [rule](const Drag&) { return rule == SplitRule::yes; };
        target = Gtk::manage(new WorkbenchPaneDropTarget<std::string>(std::move(pane)));
        // The size request with start alignment keeps the pane at exactly 1000 x 600 in a window
        // 1100 wide. Stretched, it would move the borders that the cases aim at.
        target->set_size_request(1000, 600);
        target->set_halign(Gtk::ALIGN_START);
        target->set_valign(Gtk::ALIGN_START);
        column.pack_start(*target, false, false);
        layer.setContent(column);
        window.add(layer);
        window.set_default_size(1100, 700);
        window.show_all();
        // Pointer positions come from the allocation, so the pane must be mapped and at its full
        // width before input begins.
        pumpUntil([&] { return target->get_mapped() && target->get_allocated_width() == 1000; });
        pumpUntilIdle();
        input.emplace(window);
    }
    // The drag session is reached through a static call and not owned by this host. A test that
    // stops in mid-drag would otherwise hand it on to the next host.
    ~PaneHost() { WorkbenchDragSession::cancel(); }

    Gtk::Widget& source() { return *findByName(window, "p2_tab_x"); }

    // Declared from the outside in, so destruction runs from the inside out: the column goes
    // before the layer that holds it, and the layer before the window.
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 0};
    WorkbenchPaneDropTarget<std::string>* target = nullptr;
    std::vector<std::string> log;
    std::optional<testing_support::InputDriver> input;
};

// The side zones are 120 wide here, a fifth of the shorter side of 600, so the borders lie at 120
// and 880. The cases aim one pixel to either side of them; the top and bottom edges have no zone
// of their own.
TEST(WorkbenchPaneDropTarget, zonesOfA1000By600Pane) {
    struct Case {
        SplitRule rule;
        double x, y;
        WorkbenchDropZone zone;
        std::string drop;
    };
    const std::vector<Case> cases = {
        {SplitRule::yes, 119, 300, WorkbenchDropZone::left, "left x"},
        {SplitRule::yes, 121, 300, WorkbenchDropZone::center, "center x from p2"},
        {SplitRule::yes, 881, 300, WorkbenchDropZone::right, "right x"},
        {SplitRule::yes, 879, 300, WorkbenchDropZone::center, "center x from p2"},
        {SplitRule::yes, 500, 5, WorkbenchDropZone::center, "center x from p2"},    // top edge
        {SplitRule::yes, 500, 595, WorkbenchDropZone::center, "center x from p2"},  // bottom edge
        {SplitRule::unset, 10, 300, WorkbenchDropZone::center, "center x from p2"},
        {SplitRule::no, 990, 300, WorkbenchDropZone::center, "center x from p2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.rule)) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        // A new host for each case, so the log and the shown zone start out empty.
        PaneHost host(c.rule);
        ASSERT_EQ(host.target->get_allocated_width(), 1000);
        ASSERT_EQ(host.target->get_allocated_height(), 600);
        // Straight to the point, so no other zone is passed on the way.
        host.input->drag(host.input->at(host.source()), host.input->at(*host.target, c.x, c.y), 1, /*drop=*/false);
        EXPECT_EQ(host.target->shownZone(), c.zone);
        const std::string key = std::string("takeoff_drop_zone_") + workbenchDropZoneName(c.zone);
        auto* overlay = findByName(host.window, key);
        ASSERT_NE(overlay, nullptr) << key;
        pumpUntil([&] { return overlay->get_allocated_height() > 1; }, std::chrono::seconds(2));
        // A side overlay covers half the pane, the part a split would take, though the strip that
        // triggers it is only 120 wide.
        EXPECT_EQ(overlay->get_allocated_width(), c.zone == WorkbenchDropZone::center ? 1000 : 500);
        EXPECT_EQ(overlay->get_allocated_height(), 600);
        // The drop must both clear the zone with its overlay and reach exactly one callback.
        host.input->release(host.input->at(*host.target, c.x, c.y));
        EXPECT_EQ(host.target->shownZone(), std::nullopt);
        EXPECT_EQ(findByName(host.window, key), nullptr);
        EXPECT_EQ(host.log, std::vector<std::string>{c.drop});
    }
}

TEST(WorkbenchPaneDropTarget, leavingThePaneClearsTheZone) {
    PaneHost host(SplitRule::yes);
    // x = 50 lies inside the 120 wide strip, so the drag ends in the left zone.
    host.input->drag(host.input->at(host.source()), host.input->at(*host.target, 50, 300), 4, /*drop=*/false);
    EXPECT_EQ(host.target->shownZone(), WorkbenchDropZone::left);
    // Back over the bar: the bar takes the drag and the pane shows nothing.
    host.input->move(host.input->at(host.source(), 2, 2));
    EXPECT_EQ(host.target->shownZone(), std::nullopt);
    EXPECT_EQ(findByName(host.window, "takeoff_drop_zone_left"), nullptr);
    host.input->release(host.input->at(host.source(), 2, 2));
    // One line only: the pane that was left behind gets no drop.
    EXPECT_EQ(host.log, std::vector<std::string>{"bar x"});
}

TEST(WorkbenchPaneDropTarget, aReplacedChildIsFreedUnlessItMovedOn) {
    PaneHost host(SplitRule::unset);
    // Goes through update() as a host's rebuild would, with a new child and no callbacks.
    auto replace = [&](Gtk::Widget* child) {
        WorkbenchPaneDropTargetSettings<std::string> pane;
        pane.child = child;
        pane.keyPrefix = "takeoff";
        host.target->update(std::move(pane));
    };
    // A weak reference sees the label's end without keeping it alive; a plain pointer could not be
    // asked once the label is freed.
    GWeakRef first;
    g_weak_ref_init(&first, host.target->get_child()->gobj());
    auto* second = Gtk::make_managed<Gtk::Label>("second");
    replace(second);
    // The old child is let go in an idle turn and not within update(), so the check has to wait
    // for it.
    pumpUntilIdle();
    EXPECT_EQ(g_weak_ref_get(&first), nullptr);
    EXPECT_TRUE(second->get_mapped());
    g_weak_ref_clear(&first);

    // Taken into another container before the idle turn, it stays.
    replace(Gtk::make_managed<Gtk::Label>("third"));
    // A box takes only a widget without a parent. update() must therefore have released "second"
    // at once, yet kept it alive until this line.
    host.column.pack_start(*second, false, false);
    pumpUntilIdle();
    EXPECT_TRUE(second->get_mapped());
}

TEST(WorkbenchPaneDropTarget, zoneRule) {
    // The borders themselves belong to the centre: 119.9 is left, but 120 and 880 are not at a
    // side.
    EXPECT_EQ(workbenchZoneAt(1000, 600, 119.9, 0, true), WorkbenchDropZone::left);
    EXPECT_EQ(workbenchZoneAt(1000, 600, 120, 0, true), WorkbenchDropZone::center);
    EXPECT_EQ(workbenchZoneAt(1000, 600, 880, 0, true), WorkbenchDropZone::center);
    EXPECT_EQ(workbenchZoneAt(1000, 600, 880.1, 0, true), WorkbenchDropZone::right);
    // A tall pane measures from its width.
    EXPECT_EQ(workbenchZoneAt(300, 900, 59, 0, true), WorkbenchDropZone::left);
    // With a width of 300 the strip is 300 / 5 = 60, so 59 and 61 fall on either side of it.
    // Measured from the height of 900 it would be 180, and 61 would still be left.
    EXPECT_EQ(workbenchZoneAt(300, 900, 61, 0, true), WorkbenchDropZone::center);
    // A pane without a size still gets an answer, and it is the centre, not a side.
    EXPECT_EQ(workbenchZoneAt(0, 0, 0, 0, true), WorkbenchDropZone::center);
}

}  // namespace
}  // namespace vondi
