// The anchored popover's side and alignment, as a rule and in a real window.
#include "app/core/layout/anchored_popover.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::placeAnchoredPopover;
using quillory::PopoverBox;
using quillory::PopoverPlacement;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

// Checks the pure rule without widgets. For the anchor {900, 540, 60, 30} there are 540 px above
// and 600 - 570 = 30 below, so the panel goes above at y = 540 - 100 = 440. The anchor's centre,
// 930, is right of 500, so the right edges meet: x = 960 - 200 = 760.
TEST(AnchoredPopoverPlacement, SideAndAlignmentFollowTheRoom) {
    struct Case {
        const char* what;
        PopoverBox anchor;
        PopoverPlacement expected;
    };
    // Overlay 1000 x 600, panel 200 x 100.
    const Case cases[] = {
        {"top-left: below, left edges", {10, 10, 40, 20}, {true, true, 10, 30}},
        {"bottom-right: above, right edges", {900, 540, 60, 30}, {false, false, 760, 440}},
        {"top-right: below, right edges", {900, 10, 60, 30}, {true, false, 760, 40}},
        {"bottom-left: above, left edges", {10, 540, 60, 30}, {false, true, 10, 440}},
        {"equal room above and below opens below", {100, 280, 40, 40}, {true, true, 100, 320}},
        {"centre exactly at the middle aligns left", {480, 10, 40, 20}, {true, true, 480, 30}},
        {"one pixel right of the middle aligns right", {481, 10, 40, 20}, {true, false, 321, 30}},
        // No clamping: the panel may reach past the overlay.
        {"a panel taller than the room above", {10, 560, 40, 20}, {false, true, 10, 460}},
    };
    // The ties are covered as well: 280 px both above and below opens below, and a centre of 480 +
    // 20 = 500 still aligns left.
    for (const Case& c : cases) {
        EXPECT_EQ(placeAnchoredPopover(c.anchor, 1000, 600, 200, 100), c.expected) << c.what;
    }
}

// A window whose only child is an overlay layer, with one anchor near the top left and one near
// the bottom right of its content, so that the two lead to opposite sides and alignments.
class AnchoredPopoverWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        window.set_default_size(800, 600);
        window.add(layer);
        layer.setContent(fixed);
        topLeft.set_size_request(60, 30);
        bottomRight.set_size_request(60, 30);
        fixed.put(topLeft, 20, 20);
        fixed.put(bottomRight, 700, 540);
        window.show_all();
        pumpUntilIdle();
    }

    // The name is what findByName looks for later. The widget is managed, so the container it is
    // put in takes it over.
    Gtk::Widget* panel(const char* name) {
        auto* box = Gtk::manage(new Gtk::Button(name));
        box->set_name(name);
        box->set_size_request(200, 120);
        return box;
    }
    // Where the panel landed, once the frame clock has laid it out.
    Gtk::Allocation placed(const char* name) {
        Gtk::Widget* shown = findByName(window, name);
        // GTK reports a height of 1 for a widget not yet laid out, so anything above 1 means the
        // allocation is real.
        testing_support::pumpUntil([&] { return shown && shown->get_allocated_height() > 1; });
        EXPECT_TRUE(shown);
        // Stays -1 when the panel isn't found, so the callers' comparisons fail instead of reading
        // a null widget.
        int x = -1;
        int y = -1;
        // Relative to the layer, whatever containers lie between it and the panel.
        if (shown) EXPECT_TRUE(shown->translate_coordinates(layer, 0, 0, x, y));
        return Gtk::Allocation(x, y, shown ? shown->get_allocated_width() : 0,
                               shown ? shown->get_allocated_height() : 0);
    }

    // Members are destroyed in reverse order: the buttons first, the window last.
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Fixed fixed;
    Gtk::Button topLeft{"top-left"};
    Gtk::Button bottomRight{"bottom-right"};
};

// Runs both placements through a whole life: opened, laid out, closed. The first popover is closed
// by a tap on the scrim, the second by a call from within its panel.
TEST_F(AnchoredPopoverWindow, OpensOnTheRoomierSideAndClosesOnATapOutside) {
    auto below = quillory::showAnchoredPopover(topLeft, panel("panel_below"));
    const Gtk::Allocation a = placed("panel_below");
    EXPECT_EQ(a.get_x(), topLeft.get_allocation().get_x());
    // Below means that the panel's top touches the anchor's bottom edge.
    EXPECT_EQ(a.get_y(), topLeft.get_allocation().get_y() + topLeft.get_allocated_height());
    EXPECT_FALSE(below.isDone());
    EXPECT_TRUE(fixed.is_sensitive());  // not dimmed as under a dialog
    testing_support::tap(*findByName(window, "anchored_popover"));  // on the panel's own frame: stays
    EXPECT_FALSE(below.isDone());
    testing_support::tap(*findByName(window, "anchored_popover-scrim"));
    EXPECT_TRUE(below.isDone());
    // The future is checked straight after the tap, but the widget's absence only once the loop
    // has run dry.
    pumpUntilIdle();
    EXPECT_FALSE(findByName(window, "panel_below"));

    auto above = quillory::showAnchoredPopover(bottomRight, panel("panel_above"));
    const Gtk::Allocation b = placed("panel_above");
    const Gtk::Allocation anchor = bottomRight.get_allocation();
    // Compared through the allocations, since a size request is only a minimum and the button's
    // label may need more than 60 x 30.
    EXPECT_EQ(b.get_x() + b.get_width(), anchor.get_x() + anchor.get_width());
    EXPECT_EQ(b.get_y() + b.get_height(), anchor.get_y());
    EXPECT_EQ(b.get_height(), 120);
    // A button inside the panel closes it.
    EXPECT_TRUE(quillory::closeAnchoredPopover(*findByName(window, "panel_above")));
    EXPECT_TRUE(above.isDone());
    // The anchor lies in the content, not in a popover, so there is nothing to close.
    EXPECT_FALSE(quillory::closeAnchoredPopover(bottomRight));
}

// Opens and closes one popover with a listener registered and compares the whole record, so a
// missing, repeated or misordered event fails as well as a wrong kind.
TEST_F(AnchoredPopoverWindow, PopupListenersHearItAsAPopover) {
    struct Kinds : engine::ui::PopupListener {
        std::vector<std::string> heard;
        void popupOpened(const void*, std::uint64_t, engine::ui::PopupKind kind) override { note("open", kind); }
        void popupClosed(const void*, std::uint64_t, engine::ui::PopupKind kind) override { note("close", kind); }
        void note(const char* what, engine::ui::PopupKind kind) {
            // Any kind but popover is written down as a dialog.
            heard.push_back(std::string(what) + (kind == engine::ui::PopupKind::popover ? " popover" : " dialog"));
        }
    };
    auto kinds = std::make_shared<Kinds>();
    auto listening = engine::ui::addPopupListener(kinds);
    auto shown = quillory::showAnchoredPopover(topLeft, panel("panel_kind"));
    pumpUntilIdle();
    EXPECT_TRUE(quillory::closeAnchoredPopover(*findByName(window, "panel_kind")));
    EXPECT_EQ(kinds->heard, (std::vector<std::string>{"open popover", "close popover"}));
}

// The bare window has no overlay layer above the anchor, so there is nowhere to show the panel.
// The future must be done on return, without the loop running, or a caller awaiting it would hang.
TEST_F(AnchoredPopoverWindow, WithoutALayerItCompletesAtOnce) {
    Gtk::Window bare;
    Gtk::Button anchor("alone");
    bare.add(anchor);
    bare.show_all();
    auto shown = quillory::showAnchoredPopover(anchor, panel("orphan"));
    EXPECT_TRUE(shown.isDone());
}

// Opens a popover twice from the same anchor, so only the last argument decides which of the two
// nested layers receives the panel.
TEST_F(AnchoredPopoverWindow, TheNearestLayerWhenNotTheRoot) {
    // An inner layer in the content: the root layer covers the window, the inner one only itself.
    auto* inner = Gtk::manage(new engine::ui::OverlayLayer());
    auto* innerAnchor = Gtk::manage(new Gtk::Button("inner"));
    inner->setContent(*innerAnchor);
    inner->set_size_request(300, 200);
    fixed.put(*inner, 300, 100);
    window.show_all();
    pumpUntilIdle();

    // With false the panel goes to the closest layer above the anchor; the default goes to the
    // outermost.
    auto nearest = quillory::showAnchoredPopover(*innerAnchor, panel("in_inner"), false);
    pumpUntilIdle();
    Gtk::Widget* shown = findByName(window, "in_inner");
    // Asserted because the lines below dereference the pointer.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->is_ancestor(*inner));
    EXPECT_TRUE(quillory::closeAnchoredPopover(*shown));

    auto root = quillory::showAnchoredPopover(*innerAnchor, panel("in_root"));
    pumpUntilIdle();
    shown = findByName(window, "in_root");
    ASSERT_TRUE(shown);
    // Being found in the window but not under the inner layer leaves the root layer as its place.
    EXPECT_FALSE(shown->is_ancestor(*inner));
    EXPECT_TRUE(quillory::closeAnchoredPopover(*shown));
}

}  // namespace
