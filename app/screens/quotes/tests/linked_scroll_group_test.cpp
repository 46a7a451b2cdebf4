#include "app/screens/quotes/linked_scroll_group.h"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>

#include <functional>
#include <vector>

namespace quillory::linked_scroll_group_cases {
namespace {

// A region 1000 wide in a viewport of page, placed unless page is 0.
Glib::RefPtr<Gtk::Adjustment> region(double page = 200, double upper = 1000) {
    return Gtk::Adjustment::create(0, 0, upper, 10, 100, page);
}

TEST(LinkedScrollGroup, OneRegionMovesEveryOtherClampedToItsOwnExtent) {
    LinkedScrollGroup group;
    auto a = region(), b = region(), narrow = region(200, 500), unplaced = region(0);
    for (auto* r : {&a, &b, &narrow, &unplaced}) group.attach(*r);
    int runs = 0;
    b->signal_value_changed().connect([&] { ++runs; });
    a->set_value(600);
    EXPECT_EQ(group.offset(), 600);
    EXPECT_EQ(b->get_value(), 600);
    EXPECT_EQ(narrow->get_value(), 300);  // its maximum: 500 − 200
    EXPECT_EQ(unplaced->get_value(), 0);
    // The group's own jumps came back once each and started no second sync.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a->get_value(), 600);

    b->set_value(100);
    EXPECT_EQ(group.offset(), 100);
    EXPECT_EQ(a->get_value(), 100);
    EXPECT_EQ(narrow->get_value(), 100);
}

TEST(LinkedScrollGroup, ALaterRegionCatchesUpAfterItsFirstFrame) {
    LinkedScrollGroup group;
    std::vector<std::function<void()>> frames;
    auto afterFrame = [&](std::function<void()> callback) { frames.push_back(std::move(callback)); };
    auto a = region();
    group.attach(a, afterFrame);
    EXPECT_TRUE(frames.empty());  // nothing to catch up at 0
    a->set_value(400);
    auto later = region(0), alsoLater = region(0);
    group.attach(later, afterFrame);
    group.attach(alsoLater, afterFrame);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(later->get_value(), 0);
    // Their first frame gave both their size.
    later->set_page_size(200);
    alsoLater->set_page_size(200);
    // The first catch-up is the group's own jump: the other region, still at 0, is no scroll back.
    frames[0]();
    EXPECT_EQ(later->get_value(), 400);
    EXPECT_EQ(group.offset(), 400);
    EXPECT_EQ(a->get_value(), 400);
    frames[1]();
    EXPECT_EQ(alsoLater->get_value(), 400);
    frames.clear();

    // Detached before its frame, a region is left alone.
    auto gone = region();
    group.attach(gone, afterFrame);
    group.detach(gone);
    frames[0]();
    EXPECT_EQ(gone->get_value(), 0);
    EXPECT_EQ(group.size(), 3u);
    EXPECT_FALSE(group.contains(gone.get()));
    // A detached region no longer moves the others.
    gone->set_value(50);
    EXPECT_EQ(a->get_value(), 400);
}

TEST(LinkedScrollGroup, AFrameCallbackOutlivingTheGroupDoesNothing) {
    std::vector<std::function<void()>> frames;
    auto later = region();
    {
        LinkedScrollGroup group;
        auto a = region();
        group.attach(a);
        a->set_value(300);
        group.attach(later, [&](std::function<void()> callback) { frames.push_back(std::move(callback)); });
    }
    ASSERT_EQ(frames.size(), 1u);
    frames[0]();
    EXPECT_EQ(later->get_value(), 0);
}

}  // namespace
}  // namespace quillory::linked_scroll_group_cases
