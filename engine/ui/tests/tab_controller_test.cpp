#include "engine/ui/tab_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::ui::TabController;

TEST(TabControllerTest, AnimatedMoveSettlesOnceAndReportsChangingMeanwhile) {
    engine::ScopedVirtualClock clock;
    TabController tabs(4);
    std::vector<int> settled;
    std::vector<bool> changingWhenTold;
    auto sub = tabs.addListener([&] {
        settled.push_back(tabs.index());
        changingWhenTold.push_back(tabs.indexIsChanging());
    });
    std::vector<double> frames;
    auto frameSub = tabs.addAnimationListener([&](double value) { frames.push_back(value); });

    tabs.animateTo(2);
    EXPECT_TRUE(tabs.indexIsChanging());
    EXPECT_EQ(tabs.index(), 2);
    EXPECT_EQ(tabs.previousIndex(), 0);
    clock->advance(engine::milliseconds(150));
    EXPECT_TRUE(tabs.indexIsChanging());
    EXPECT_GT(tabs.animationValue(), 0.0);
    EXPECT_LT(tabs.animationValue(), 2.0);
    EXPECT_TRUE(settled.empty());

    clock->advance(engine::milliseconds(400));
    EXPECT_FALSE(tabs.indexIsChanging());
    EXPECT_EQ(settled, std::vector<int>{2});
    EXPECT_EQ(changingWhenTold, std::vector<bool>{false});
    EXPECT_DOUBLE_EQ(tabs.animationValue(), 2.0);
    EXPECT_GT(frames.size(), 5u);
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(TabControllerTest, RetargetingMidMoveSettlesOnTheLastTarget) {
    engine::ScopedVirtualClock clock;
    TabController tabs(3);
    std::vector<int> settled;
    auto sub = tabs.addListener([&] { settled.push_back(tabs.index()); });
    tabs.animateTo(1);
    clock->advance(engine::milliseconds(100));
    tabs.animateTo(2);
    clock->advance(engine::seconds(1));
    EXPECT_EQ(settled, std::vector<int>{2});
}

TEST(TabControllerTest, OutOfRangeAndSameIndexDoNothingAndSetIndexJumps) {
    engine::ScopedVirtualClock clock;
    TabController tabs(3, 7);
    EXPECT_EQ(tabs.index(), 2);
    int told = 0;
    auto sub = tabs.addListener([&] { ++told; });
    for (int index : {2, -1, 3}) tabs.animateTo(index);
    EXPECT_FALSE(tabs.indexIsChanging());
    EXPECT_EQ(told, 0);
    tabs.setIndex(0);
    EXPECT_EQ(tabs.index(), 0);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(tabs.indexIsChanging());
}

}  // namespace
