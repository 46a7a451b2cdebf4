#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include "engine/state/container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace vondi {
namespace {

// A container with the controller and a count of the states it published.
class PanelGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        subscription_ = container_.listen(floatingChatPanelControllerProvider,
                                          [this](const FloatingChatPanelState&) { ++published_; });
        controller_ = container_.read(floatingChatPanelControllerProvider.notifier());
    }
    const FloatingChatPanelState& state() { return container_.read(floatingChatPanelControllerProvider); }
    // Places the panel at position (floating, expanded) on a 1440 x 900 window.
    void placeAt(ChatPanelOffset position) {
        controller().initializeDefaultPosition({1440, 900});
        controller().updatePosition(position, {1440, 900});
    }
    FloatingChatPanelController& controller() { return *controller_; }

    engine::ProviderContainer container_;
    engine::Subscription subscription_;
    std::shared_ptr<FloatingChatPanelController> controller_;
    int published_ = 0;
};

TEST_F(PanelGeometry, StartsUnplacedFloatingAndExpanded) {
    EXPECT_TRUE(state().needsPositionInit());
    EXPECT_EQ(state().size, (ChatPanelSize{500, 650}));
    EXPECT_FALSE(state().isMinimized);
    EXPECT_FALSE(state().isDocked);
    EXPECT_EQ(state().dockedWidth, 420);
}

TEST_F(PanelGeometry, FirstPlacementDocksOnWideWindows) {
    struct Row {
        ChatPanelSize available;
        bool docked;
        double dockedWidth;
        ChatPanelOffset position;
    };
    const Row rows[] = {
        {{1920, 1080}, true, 537.6, {1396, 406}},
        {{1600, 900}, true, 400, {1076, 226}},
        {{1440, 900}, false, 420, {916, 226}},
        {{4000, 2000}, true, 800, {3476, 1326}},
        {{1599, 900}, false, 420, {1075, 226}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.available.width);
        engine::ProviderContainer fresh;
        auto controller = fresh.read(floatingChatPanelControllerProvider.notifier());
        controller->initializeDefaultPosition(row.available);
        const auto& placed = fresh.read(floatingChatPanelControllerProvider);
        EXPECT_EQ(placed.isDocked, row.docked);
        EXPECT_DOUBLE_EQ(placed.dockedWidth, row.dockedWidth);
        EXPECT_EQ(placed.position, row.position);
        // Placing again does nothing.
        controller->initializeDefaultPosition({800, 600});
        EXPECT_EQ(fresh.read(floatingChatPanelControllerProvider).position, row.position);
    }
}

TEST_F(PanelGeometry, UnusableSizesPlaceNothing) {
    for (ChatPanelSize available : {ChatPanelSize{0, 900}, ChatPanelSize{1440, 0}, ChatPanelSize{-5, -5}}) {
        controller().initializeDefaultPosition(available);
        controller().reAnchorBottomRight(available, false);
        controller().ensureWithinBounds(available);
    }
    EXPECT_TRUE(state().needsPositionInit());
    EXPECT_EQ(published_, 0);
}

TEST_F(PanelGeometry, PositionsAndSizesAreClamped) {
    struct Row {
        const char* name;
        std::function<void(FloatingChatPanelController&)> act;
        ChatPanelOffset position;
        ChatPanelSize size;
    };
    const Row rows[] = {
        {"drag far up-left", [](auto& c) { c.updatePosition({-1000, -20}, {1440, 900}); }, {-450, 0}, {500, 650}},
        {"drag far down-right", [](auto& c) { c.updatePosition({5000, 5000}, {1440, 900}); }, {1390, 850}, {500, 650}},
        {"resize too large", [](auto& c) { c.updateSize({1000, 1000}, {10, 10}, {1440, 900}); }, {10, 10}, {800, 720}},
        {"resize too small moves with the new width",
         [](auto& c) { c.updateSize({100, 100}, {-500, 10}, {1440, 900}); }, {-350, 10}, {400, 300}},
        // Windows too small for the panel: the bounds cross and the lower one wins.
        {"300 high", [](auto& c) { c.updateSize({500, 650}, {100, 400}, {1440, 300}); }, {100, 250}, {500, 300}},
        {"40 high", [](auto& c) { c.updateSize({500, 650}, {100, 400}, {1440, 40}); }, {100, 0}, {500, 300}},
        {"40 wide", [](auto& c) { c.updatePosition({700, 10}, {40, 40}); }, {-10, 0}, {500, 650}},
        {"not a number", [](auto& c) { c.updatePosition({NAN, INFINITY}, {1440, 300}); }, {-450, 250}, {500, 650}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine::ProviderContainer fresh;
        row.act(*fresh.read(floatingChatPanelControllerProvider.notifier()));
        const auto& after = fresh.read(floatingChatPanelControllerProvider);
        EXPECT_EQ(after.position, row.position);
        EXPECT_EQ(after.size, row.size);
        EXPECT_TRUE(std::isfinite(after.position.x) && std::isfinite(after.position.y));
    }
}

TEST_F(PanelGeometry, MinimisingRemembersWhereThePanelWas) {
    placeAt({100, 100});
    controller().setMinimized(true, ChatPanelSize{1440, 900});
    EXPECT_TRUE(state().isMinimized);
    EXPECT_EQ(state().position, (ChatPanelOffset{1360, 820}));
    controller().expandFromMinimized({1440, 900});
    EXPECT_FALSE(state().isMinimized);
    EXPECT_EQ(state().position, (ChatPanelOffset{100, 100}));

    // The same flag again changes nothing.
    const int before = published_;
    controller().setMinimized(false);
    EXPECT_EQ(published_, before);

    // The remembered place is reused and pulled back inside a smaller window.
    controller().setMinimized(true);
    EXPECT_EQ(state().position, (ChatPanelOffset{100, 100}));
    controller().updatePosition({700, 500}, {1440, 900});
    controller().expandFromMinimized({600, 120});
    EXPECT_EQ(state().position, (ChatPanelOffset{100, 70}));
}

TEST_F(PanelGeometry, ExpandingWithoutARememberedPlaceGrowsOutOfTheBubble) {
    // Minimised before it was placed: nothing is remembered.
    controller().setMinimized(true);
    controller().initializeDefaultPosition({1440, 900});
    EXPECT_EQ(state().position, (ChatPanelOffset{1360, 820}));
    controller().expandFromMinimized({1440, 900});
    EXPECT_FALSE(state().isMinimized);
    EXPECT_EQ(state().position, (ChatPanelOffset{916, 226}));

    // Minimised and expanded with no usable size: only the flag changes.
    controller().setMinimized(true, ChatPanelSize{0, 0});
    controller().expandFromMinimized({0, 900});
    EXPECT_FALSE(state().isMinimized);
}

TEST_F(PanelGeometry, DockingUnminimisesAndDockedWidthFollowsTheDrag) {
    placeAt({100, 100});
    controller().setMinimized(true, ChatPanelSize{1440, 900});
    controller().toggleDocked();
    EXPECT_TRUE(state().isDocked);
    EXPECT_FALSE(state().isMinimized);
    EXPECT_EQ(state().position, (ChatPanelOffset{100, 100}));
    controller().toggleDocked();
    EXPECT_FALSE(state().isDocked);

    struct Row {
        double delta;
        double availableWidth;
        double width;
    };
    for (const Row& row : {Row{-1000, 1000, 700}, Row{1000, 1000, 300}, Row{-50, 300, 300}, Row{-10, 1000, 430}}) {
        engine::ProviderContainer fresh;
        fresh.read(floatingChatPanelControllerProvider.notifier())->updateDockedWidth(row.delta, row.availableWidth);
        EXPECT_DOUBLE_EQ(fresh.read(floatingChatPanelControllerProvider).dockedWidth, row.width) << row.delta;
    }
}

TEST_F(PanelGeometry, AWindowResizeSnapsBackToTheCorner) {
    controller().initializeDefaultPosition({1920, 1080});
    controller().updateDockedWidth(-100, 1920);
    controller().updatePosition({10, 10}, {1920, 1080});
    controller().reAnchorBottomRight({1600, 900}, true);
    EXPECT_EQ(state().position, (ChatPanelOffset{1520, 820}));
    EXPECT_DOUBLE_EQ(state().dockedWidth, 400);

    // Floating: the docked width stays.
    controller().toggleDocked();
    controller().updateDockedWidth(-100, 1600);
    controller().reAnchorBottomRight({1440, 900}, false);
    EXPECT_EQ(state().position, (ChatPanelOffset{916, 226}));
    EXPECT_DOUBLE_EQ(state().dockedWidth, 500);
}

TEST_F(PanelGeometry, EnsureWithinBoundsPublishesOnlyAChange) {
    placeAt({100, 100});
    int before = published_;
    controller().ensureWithinBounds({1440, 900});
    EXPECT_EQ(published_, before);
    controller().ensureWithinBounds({400, 120});
    EXPECT_EQ(published_, before + 1);
    EXPECT_EQ(state().position, (ChatPanelOffset{100, 70}));
}

TEST_F(PanelGeometry, PerChatSelectionsAndDismissedChips) {
    EXPECT_TRUE(state().selectedLineItemUidsFor("never").empty());
    controller().setSelectedLineItemUidsForChat("a1", {"li-1", "li-2"});
    controller().setSelectedLineItemUidsForChat("a1", {});
    EXPECT_TRUE(state().selectedLineItemUidsBySessionKey.contains("a1"));
    EXPECT_TRUE(state().selectedLineItemUidsFor("a1").empty());

    const int before = published_;
    controller().dismissChatContext("a1", "file:f1:2");
    controller().dismissChatContext("a1", "file:f1:2");
    EXPECT_EQ(published_, before + 1);
    EXPECT_TRUE(state().isContextDismissed("a1", "file:f1:2"));
    EXPECT_FALSE(state().isContextDismissed("a2", "file:f1:2"));
}

}  // namespace
}  // namespace vondi
