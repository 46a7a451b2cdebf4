/*
 * Checks the row of panes from shares to pixels and from pointer input to callbacks. Shares become
 * whole-number weights that divide the width left over by the handles, handles come and go with
 * the number of panes, and a drag reports its boundary and its movement as a fraction of the row's
 * width. makeRow connects a row to a ResizeLog that the tests read, and slotsWithShares makes the
 * panes. Layout happens in the main loop, so sizes are waited for before they are compared.
 */
#include "vondi_common/widgets/workbench/workbench_pane_row.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "workbench_panes_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;

// One pair of boundary and fraction for each onResize call, in order; boundary 0 lies between
// panes 0 and 1. Assigning {} empties the log between drags while the row goes on writing to the
// same object.
struct ResizeLog {
    std::vector<std::pair<int, double>> moves;
    int ends = 0;
};

// The callbacks hold log by reference, so it has to be alive whenever a drag can report.
WorkbenchPaneRow* makeRow(ResizeLog& log) {
    return Gtk::make_managed<WorkbenchPaneRow>(
        "pane_resize", WorkbenchPaneRow::Callbacks{
                           .onResize = [&log](int boundary, double fraction) { log.moves.emplace_back(boundary, fraction); },
                           .onResizeEnd = [&log] { ++log.ends; },
                       });
}

std::vector<WorkbenchPaneSlot> slotsWithShares(const std::vector<double>& shares) {
    std::vector<WorkbenchPaneSlot> slots;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        auto* pane = Gtk::make_managed<Gtk::Label>("pane " + std::to_string(i));
        // GTK widgets start out hidden, and setSlots is also called when the row is already on
        // screen.
        pane->show();
        slots.push_back({"panel_" + std::to_string(i), shares[i], pane});
    }
    return slots;
}

TEST(WorkbenchPaneWeight, ShareTimesAThousandKeptInRange) {
    // 0.25 gives 250 and 0.0015 gives 1.5, rounded to 2. 0.0004 gives 0.4, which is raised to the
    // minimum of 1, as are 0, -3 and NaN. 1e12 is held at the upper limit of 1073741824.
    const std::pair<double, int> rows[] = {
        {0, 1}, {0.25, 250}, {0.75, 750}, {1, 1000}, {0.0004, 1}, {0.0015, 2}, {-3, 1}, {NAN, 1}, {1e12, 1073741824},
    };
    for (auto [share, weight] : rows) EXPECT_EQ(workbenchPaneWeight(share), weight) << share;
}

TEST(WorkbenchPaneRow, AHandleBetweenEveryTwoPanes) {
    workbench_test::Host host(600, 400);
    ResizeLog log;
    auto* row = makeRow(log);
    row->setSlots(slotsWithShares({1}));
    host.show(*row);
    // n panes have n - 1 handles, numbered from 0: none for one pane, 0 and 1 for three.
    EXPECT_EQ(findByName(*row, "pane_resize_0"), nullptr);
    EXPECT_NE(findByName(*row, "panel_0"), nullptr);

    row->setSlots(slotsWithShares({1, 1, 1}));
    testing_support::pumpUntilIdle();
    EXPECT_NE(findByName(*row, "pane_resize_0"), nullptr);
    EXPECT_NE(findByName(*row, "pane_resize_1"), nullptr);
    EXPECT_EQ(findByName(*row, "pane_resize_2"), nullptr);
    auto* handle = findByName(*row, "pane_resize_1");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return handle->get_allocated_width() == WorkbenchResizeHandle::kWidth; }));

    // A handle no longer needed is freed, not only taken out.
    GWeakRef dropped;
    // A weak reference sees the handle freed without keeping it alive, which a strong one would
    // do. handle itself must not be used after the next setSlots.
    g_weak_ref_init(&dropped, handle->gobj());
    row->setSlots(slotsWithShares({1, 1}));
    testing_support::pumpUntilIdle();
    EXPECT_NE(findByName(*row, "pane_resize_0"), nullptr);
    EXPECT_EQ(findByName(*row, "pane_resize_1"), nullptr);
    EXPECT_EQ(g_weak_ref_get(&dropped), nullptr);
    g_weak_ref_clear(&dropped);
}

TEST(WorkbenchPaneRow, PanesAreAsWideAsTheirWeights) {
    // Two handles take 12 pixels; the remaining 1001 divide by weights 1, 250 and 750.
    workbench_test::Host host(1013, 400);
    ResizeLog log;
    auto* row = makeRow(log);
    // The weights add up to 1001, the same as the pixels to divide, so each weight comes out as
    // exactly that many pixels and no rounding blurs the comparison. The share of 0 still gets its
    // one pixel.
    row->setSlots(slotsWithShares({0, 0.25, 0.75}));
    host.show(*row);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return row->get_allocated_width() == 1013 && findByName(*row, "panel_2")->get_allocated_width() == 750;
    }));
    EXPECT_EQ(findByName(*row, "panel_0")->get_allocated_width(), 1);
    EXPECT_EQ(findByName(*row, "panel_1")->get_allocated_width(), 250);
    EXPECT_EQ(findByName(*row, "panel_2")->get_allocated_width(), 750);
    EXPECT_EQ(findByName(*row, "panel_2")->get_allocated_height(), row->get_allocated_height());
}

TEST(WorkbenchPaneRow, DragsReportTheBoundaryAndAFractionOfTheRow) {
    workbench_test::Host host(600, 400);
    ResizeLog log;
    auto* row = makeRow(log);
    row->setSlots(slotsWithShares({1, 1, 1}));
    host.show(*row);
    // The fractions checked below are parts of this width, so it has to be settled before the
    // drag.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return row->get_allocated_width() == 600; }));
    auto& handle = *findByName(*row, "pane_resize_1");
    auto input = host.input();
    // Points of the window level with a handle's middle, dx to its right.
    const auto beside = [&](Gtk::Widget& which, double dx) {
        const testing_support::WindowPoint middle = input.at(which);
        return testing_support::WindowPoint{middle.x + dx, middle.y};
    };

    input.press(beside(handle, 0));
    input.move(beside(handle, 30));
    EXPECT_EQ(log.ends, 0);
    // The callbacks just write to the log, so no new shares are set and the handle has not moved:
    // this is the point of the last move, and the release adds no movement.
    input.release(beside(handle, 30));
    ASSERT_EQ(log.moves.size(), 1u);
    EXPECT_EQ(log.moves[0].first, 1);
    // 30 pixels of a row 600 wide.
    EXPECT_DOUBLE_EQ(log.moves[0].second, 0.05);
    EXPECT_EQ(log.ends, 1);

    // Each update reports its own movement, to the left negative.
    log = {};
    auto& first = *findByName(*row, "pane_resize_0");
    const testing_support::WindowPoint start = beside(first, 0);
    input.press(start);
    input.move({start.x - 6, start.y});
    input.move({start.x - 18, start.y});
    input.release({start.x - 18, start.y});
    ASSERT_EQ(log.moves.size(), 2u);
    // The first move goes 6 pixels left, -6 / 600. The second goes from -6 to -18, which is 12
    // more, -12 / 600; measured from the press it would have been -0.03.
    EXPECT_DOUBLE_EQ(log.moves[0].second, -0.01);
    EXPECT_DOUBLE_EQ(log.moves[1].second, -0.02);
    EXPECT_EQ(log.ends, 1);

    // Moves without a press report nothing.
    input.move(beside(first, 0));
    input.move(beside(first, 1));
    EXPECT_EQ(log.moves.size(), 2u);
}

TEST(WorkbenchPaneRow, ACancelledDragEndsAsAFinishedOneDoes) {
    workbench_test::Host host(600, 400);
    ResizeLog log;
    auto* row = makeRow(log);
    row->setSlots(slotsWithShares({1, 1}));
    host.show(*row);
    auto& handle = *findByName(*row, "pane_resize_0");
    auto input = host.input();
    const testing_support::WindowPoint start = input.at(handle);
    const testing_support::WindowPoint moved{start.x + 10, start.y};

    input.press(start);
    input.move(moved);
    // Takes the pointer grab away in mid-drag, so the drag is cancelled with the button still
    // down.
    input.breakGrab();
    EXPECT_EQ(log.ends, 1);
    // The release that follows the cancel ends nothing more.
    input.release(moved);
    EXPECT_EQ(log.ends, 1);

    // A handle taken away mid-drag ends its drag too.
    input.press(start);
    // One pane needs no handle, so the pressed one is removed. The press alone, with no movement
    // after it, is enough for an end to be reported.
    row->setSlots(slotsWithShares({1}));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(log.ends, 2);
}

TEST(WorkbenchPaneRow, DeletedDirectlyItLetsItsPanesGo) {
    // A row held as a member is deleted, not destroyed by GTK: its panes and
    // handles must not keep it as their parent.
    workbench_test::Host host(600, 400);
    auto* box = Gtk::make_managed<Gtk::Box>();
    host.show(*box);
    auto* row = new WorkbenchPaneRow("pane_resize", {});
    auto slots = slotsWithShares({1, 1});
    Glib::RefPtr<Gtk::Widget> pane(slots[1].view);
    // Supplies the reference that the RefPtr above releases later, so pane can still be asked for
    // its parent once the row is deleted.
    pane->reference();
    row->setSlots(slots);
    box->pack_start(*row, true, true);
    row->show();
    testing_support::pumpUntilIdle();
    GWeakRef handle;
    g_weak_ref_init(&handle, findByName(*row, "pane_resize_0")->gobj());
    delete row;
    EXPECT_EQ(pane->get_parent(), nullptr);
    // Lets the loop finish what the deletion left pending before the handle is checked; by then no
    // reference to it may remain.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(g_weak_ref_get(&handle), nullptr);
    g_weak_ref_clear(&handle);
}

}  // namespace
}  // namespace vondi
