// The tool strip's edge controls as the row and its position change, and
// stepping through the edge buttons on the virtual clock.
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing_support::findByName;
using testing_support::pumpUntil;

// With tools of 100 px, three fit into this width with room to spare, and seven overflow it by 300
// px.
constexpr int kStripWidth = 400;

// The boxes are managed, so the row they are packed into takes ownership of them.
std::vector<Gtk::Widget*> tools(int count) {
    std::vector<Gtk::Widget*> children;
    for (int i = 0; i < count; ++i) {
        auto* tool = Gtk::manage(new Gtk::Box());
        tool->set_size_request(100, 32);
        children.push_back(tool);
    }
    return children;
}

struct Edges {
    bool left = false;
    bool right = false;
    bool operator==(const Edges&) const = default;
};

// Lets GoogleTest print a failed comparison as, say, "left/-" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Edges& e) {
    return out << (e.left ? "left" : "-") << "/" << (e.right ? "right" : "-");
}

class ScrollableToolStripTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::unique_ptr<Gtk::Window> window;
    // Managed and owned by the window, so it lives as long as the window does.
    ScrollableToolStrip* strip = nullptr;
    // Shared with the strip, whose destructor still uses it. This member is destroyed before the
    // window, but the strip's own reference keeps the object alive until then.
    std::shared_ptr<ToolStripScroll> scroll = std::make_shared<ToolStripScroll>();

    void show(int count) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(kStripWidth, 40);
        window->set_resizable(false);
        strip = Gtk::manage(new ScrollableToolStrip(engine::Ref(), tools(count), scroll));
        strip->set_size_request(kStripWidth, -1);
        window->add(*strip);
        window->show_all();
        // The extents mean nothing until the strip has been given its width, so the wait covers
        // both mapping and allocation.
        ASSERT_TRUE(pumpUntil([&] { return strip->get_mapped() && strip->get_allocated_width() == kStripWidth; }));
        settle();
    }

    // Reads the widgets themselves rather than the strip's flags, so the tests see what is really
    // on screen.
    Edges edges() const {
        return {findByName(*strip, "scrollable_tool_strip_left_edge")->get_visible(),
                findByName(*strip, "scrollable_tool_strip_right_edge")->get_visible()};
    }

    // Until the controls agree with the position, which they follow a frame later.
    void settle() {
        // Waits for two agreements: the flags with the position, using the strip's own half-pixel
        // slack, and the widgets with the flags. The outcome is not checked here; if they never
        // agree, the expectations that follow show it.
        pumpUntil([&] {
            return strip->moreOnLeft() == (scroll->offset() - scroll->minExtent() > 0.5) &&
                   strip->moreOnRight() == (scroll->maxExtent() - scroll->offset() > 0.5) &&
                   edges() == Edges{strip->moreOnLeft(), strip->moreOnRight()};
        });
    }

    void press(const char* name) {
        testing_support::tap(*findByName(*strip, name));
        // 20 ms more than the step takes, so the animation has ended before the position is read.
        clock->advance(ScrollableToolStrip::kStepDuration + 20ms);
        settle();
    }
};

TEST_F(ScrollableToolStripTest, EdgeControlsFollowTheOffsetAsTheStripSteps) {
    show(7);  // 300 px wider than the strip
    ASSERT_DOUBLE_EQ(scroll->maxExtent(), 300);
    struct Case {
        const char* press;
        double offset;
        Edges edges;
    };
    // Each row starts where the one before stopped. From 280 a full step would reach 420, so it is
    // clamped to 300; one step back from there is 160.
    const std::vector<Case> cases = {
        {nullptr, 0, {false, true}},
        {"scrollable_tool_strip_more_right", 140, {true, true}},
        {"scrollable_tool_strip_more_right", 280, {true, true}},
        {"scrollable_tool_strip_more_right", 300, {true, false}},
        {"scrollable_tool_strip_more_left", 160, {true, true}},
    };
    for (const Case& c : cases) {
        if (c.press) press(c.press);
        EXPECT_DOUBLE_EQ(scroll->offset(), c.offset) << (c.press ? c.press : "at rest");
        EXPECT_EQ(edges(), c.edges) << "at " << c.offset;
    }
    EXPECT_EQ(findByName(*strip, "scrollable_tool_strip_more_right")->get_tooltip_text(), "More tools");
    EXPECT_EQ(findByName(*strip, "scrollable_tool_strip_more_left")->get_tooltip_text(), "More tools to the left");
}

TEST_F(ScrollableToolStripTest, ARowThatFitsShowsNoEdgeControl) {
    show(3);
    EXPECT_DOUBLE_EQ(scroll->maxExtent(), 0);
    EXPECT_EQ(edges(), (Edges{false, false}));
}

TEST_F(ScrollableToolStripTest, WithinHalfAPixelOfAnEndHidesThatEndsControl) {
    show(7);
    struct Case {
        double offset;
        Edges edges;
    };
    // 299.6 leaves 0.4 px on the right, within the slack, so that cover hides; 299.4 leaves 0.6
    // and keeps it. The left end is tried the same way with 0.4 and 0.6.
    for (const Case& c : std::vector<Case>{{299.6, {true, false}}, {0.4, {false, true}}, {299.4, {true, true}},
                                           {0.6, {true, true}}}) {
        scroll->jumpTo(c.offset);
        settle();
        EXPECT_EQ(edges(), c.edges) << "at " << c.offset;
    }
}

TEST_F(ScrollableToolStripTest, AStepWhileDetachedDoesNothing) {
    show(7);
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(findByName(*strip, "scrollable_tool_strip_scroller"));
    ASSERT_NE(scroller, nullptr);
    // detach only acts on the adjustment that is attached, so the test passes the scroller's own.
    scroll->detach(scroller->get_hadjustment().get());
    strip->step(+1);
    clock->advance(300ms);
    testing_support::pumpUntilIdle();
    // Read from the adjustment directly, because a detached scroll reports offset 0 whatever the
    // row does.
    EXPECT_DOUBLE_EQ(scroller->get_hadjustment()->get_value(), 0);
    EXPECT_FALSE(scroll->animating());
}

TEST_F(ScrollableToolStripTest, NewChildrenUpdateTheControlsWithoutScrolling) {
    show(3);
    ASSERT_EQ(edges(), (Edges{false, false}));
    strip->setChildren(tools(7));
    // setChildren only queues a new layout, so the wider extent of 700 - 400 = 300 arrives some
    // turns of the loop later.
    ASSERT_TRUE(pumpUntil([&] { return scroll->maxExtent() == 300; }));
    settle();
    EXPECT_EQ(edges(), (Edges{false, true}));
    EXPECT_DOUBLE_EQ(scroll->offset(), 0);
    EXPECT_FALSE(scroll->animating());
}

}  // namespace
}  // namespace quillory
